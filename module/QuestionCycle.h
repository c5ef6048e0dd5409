// The question cycle: the timer routine that puts questions to the rooms, reveals the answer a
// letter at a time and gives it away after the configured number of hints.
#pragma once

#include <cstdint>

// One run over the ten rooms; reschedules itself every tickSeconds.
void questionTick();

// A question number from 1 to count (count at least 1), drawn with the host's generator.
int16_t pickQuestionNumber(int16_t count);

// 1 when a hint hides this character behind a star (bytes 33..126), 0 when behind a space.
int16_t isMaskedByStar(char c);
