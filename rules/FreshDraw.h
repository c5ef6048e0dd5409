// The fresh draw of a room: a question at random among those not put in the room's last K
// draws, K half the room, so that a room never repeats a question within half its size. Pure:
// the random source is passed in, the history is a plain record the caller keeps.
#pragma once

#include <cstdint>

// The most draws a history holds: half of the largest room (32767 questions), rounded up.
inline constexpr int16_t DRAW_HISTORY_LIMIT = 16384;

// The numbers last drawn in one room, a ring: `numbers[next - 1]` is the newest.
struct DrawHistory {
    int16_t numbers[DRAW_HISTORY_LIMIT];
    int16_t count;  // numbers held, 0 .. DRAW_HISTORY_LIMIT
    int16_t next;   // where the next number goes
};

// The draw modes of a room: RANDOM is the plain draw from 1..N every room has by default.
inline constexpr int16_t DRAW_RANDOM = 0;
inline constexpr int16_t DRAW_FRESH = 1;

void forgetDraws(DrawHistory* history);
void rememberDraw(DrawHistory* history, int16_t number);

// The number drawn `age` draws ago (0: the newest); 0 when the history is shorter.
int16_t drawBefore(const DrawHistory* history, int16_t age);

// The window of a room of `questionCount` questions: half of it, rounded down.
int16_t freshWindow(int16_t questionCount);

// Draws a number from 1..questionCount (at least 1) that is none of the last
// freshWindow(questionCount) numbers of the history: the remainder of random() divided by the
// count of such numbers picks among them in ascending order. `random` gives values 0..32767.
int16_t pickFreshQuestion(const DrawHistory* history, int16_t questionCount, int16_t (*random)());
