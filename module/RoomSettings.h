// The settings of the rooms that sit beside the given options: the draw of the next question
// (DRAWMODE) and each room's answer rule (ANSRULE0..9). Both have defaults that older message
// files get: the random draw and the exact whole-line rule.
#pragma once

// Reads the draw mode into drawMode and each room's rule into GameSlot.answerRule. A value
// that is no known word stops start-up through fatalError naming the option.
void readRoomSettings();
