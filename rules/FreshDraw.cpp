// The fresh draw: the numbers of the window are marked in a bitmap, and the pick walks the
// unmarked ones.
#include "rules/FreshDraw.h"

#include <cstring>

// Draws go into a ring where rememberDraw overwrites the oldest once it is full, and
// pickFreshQuestion reads them back through drawBefore to mark what is blocked. Zeroing count and
// next is enough to forget, because drawBefore answers 0 for an age not below count.
void forgetDraws(DrawHistory* history) {
    history->count = 0;
    history->next = 0;
}

void rememberDraw(DrawHistory* history, int16_t number) {
    history->numbers[history->next] = number;
    history->next = static_cast<int16_t>((history->next + 1) % DRAW_HISTORY_LIMIT);
    if (history->count < DRAW_HISTORY_LIMIT) ++history->count;
}

int16_t drawBefore(const DrawHistory* history, int16_t age) {
    if (age < 0 || age >= history->count) return 0;
    // Adding twice the limit keeps the dividend positive: with next 0 and age 0, -1 + 32768 leaves
    // slot 16383.
    const int slot = (history->next - 1 - age + 2 * DRAW_HISTORY_LIMIT) % DRAW_HISTORY_LIMIT;
    return history->numbers[slot];
}

int16_t freshWindow(int16_t questionCount) {
    return static_cast<int16_t>(questionCount / 2);
}

int16_t pickFreshQuestion(const DrawHistory* history, int16_t questionCount, int16_t (*random)()) {
    uint8_t marked[32768 / 8];
    std::memset(marked, 0, sizeof marked);
    int blocked = 0;
    const int16_t window = freshWindow(questionCount);
    for (int16_t age = 0; age < window && age < history->count; ++age) {
        const int16_t number = drawBefore(history, age);
        if (number < 1 || number > questionCount) continue;
        uint8_t& byte = marked[number / 8];
        const uint8_t bit = static_cast<uint8_t>(1u << (number % 8));
        // A repeated number counts once, so blocked equals the bits set.
        if (byte & bit) continue;
        byte |= bit;
        ++blocked;
    }
    // With 5 questions and 2 and 4 blocked, random() 7 gives 7 % 3 = 1, which picks 3 from 1, 3,
    // 5.
    int left = random() % (questionCount - blocked);
    for (int16_t number = 1; number <= questionCount; ++number) {
        if (marked[number / 8] & (1u << (number % 8))) continue;
        if (left-- == 0) return number;
    }
    return questionCount;
}
