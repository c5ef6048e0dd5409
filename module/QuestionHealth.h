// How the questions of the rooms end, told to the host for the board's question-health file:
// solved (by whom, at how many hints and points), given away, forced, or left open at shutdown.
#pragma once

#include <cstdint>

// Reports the end of room g's open question. `solver` is the solver's user-ID (null unless
// QUESTION_SOLVED) and `points` the points awarded.
void reportQuestionEnd(int16_t g, int16_t ending, const char* solver, int16_t points);

// At shutdown: every room's question still open is reported as left open.
void reportOpenQuestions();
