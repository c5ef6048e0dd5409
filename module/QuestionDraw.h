// The draw of the next question of a room: the plain random draw, or, with drawMode
// DRAW_FRESH, a draw among the questions not put in the room's last draws (half the room),
// whose history is read back from the question-health file at start-up.
#pragma once

#include <cstdint>

// Reads every room's recent draws from the host when the draw is fresh; nothing otherwise.
void loadDrawHistories();

// The number of room g's next question, from 1 to count (at least 1), remembered for the
// fresh draw.
int16_t drawQuestionNumber(int16_t g, int16_t count);
