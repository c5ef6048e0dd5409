// The fresh draw with a seeded random source: no question twice inside the window, every
// question drawn in the long run, and the window growing with the room.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <set>
#include <vector>

#include "rules/FreshDraw.h"

namespace {

std::mt19937 source;

int16_t seededRandom() {
    return static_cast<int16_t>(source() % 32768);
}

std::unique_ptr<DrawHistory> emptyHistory() {
    auto history = std::make_unique<DrawHistory>();
    forgetDraws(history.get());
    return history;
}

// No repeat inside the window, and every question reached.
TEST(Fresh, NoRepeatAllReached) {
    for (int16_t count : {1, 2, 3, 10, 89, 500}) {
        source.seed(1234u + static_cast<unsigned>(count));
        auto history = emptyHistory();
        std::vector<int16_t> drawn;
        std::set<int16_t> reached;
        const int draws = count * 20;
        for (int i = 0; i < draws; ++i) {
            const int16_t number = pickFreshQuestion(history.get(), count, seededRandom);
            ASSERT_GE(number, 1);
            ASSERT_LE(number, count);
            const int window = freshWindow(count);
            for (int back = 1; back <= window && back <= static_cast<int>(drawn.size()); ++back)
                ASSERT_NE(drawn[drawn.size() - back], number)
                    << "room of " << count << ", draw " << i << " repeats draw " << i - back;
            drawn.push_back(number);
            reached.insert(number);
            rememberDraw(history.get(), number);
        }
        EXPECT_EQ(reached.size(), static_cast<std::size_t>(count)) << "room of " << count;
    }
}

TEST(Fresh, WindowIsHalf) {
    const struct {
        int16_t count, window;
    } cases[] = {{1, 0}, {2, 1}, {3, 1}, {89, 44}, {32767, 16383}};
    for (const auto& c : cases) EXPECT_EQ(freshWindow(c.count), c.window) << c.count;
}

// Picks in order among the numbers left.
TEST(Fresh, PicksInOrder) {
    auto history = emptyHistory();
    for (int16_t number : {2, 4}) rememberDraw(history.get(), number);
    // A room of 5: window 2, so 2 and 4 are out and the source picks among 1, 3, 5.
    const struct {
        int16_t randomValue, expected;
    } cases[] = {{0, 1}, {1, 3}, {2, 5}, {3, 1}, {32767, 3}};
    for (const auto& c : cases) {
        static int16_t value;
        value = c.randomValue;
        EXPECT_EQ(pickFreshQuestion(history.get(), 5, [] { return value; }), c.expected)
            << c.randomValue;
    }
}

// Numbers outside the room and old draws do not block.
TEST(Fresh, OldDrawsDoNotBlock) {
    auto history = emptyHistory();
    for (int16_t number : {7, 1, 9, 1}) rememberDraw(history.get(), number);
    EXPECT_EQ(drawBefore(history.get(), 0), 1);
    EXPECT_EQ(drawBefore(history.get(), 3), 7);
    EXPECT_EQ(drawBefore(history.get(), 4), 0);
    // A room of 4 has a window of 2: the last two draws are 9 (not in the room) and 1.
    static int16_t value;
    value = 0;
    EXPECT_EQ(pickFreshQuestion(history.get(), 4, [] { return value; }), 2);
    value = 2;
    EXPECT_EQ(pickFreshQuestion(history.get(), 4, [] { return value; }), 4);
}

// The history ring keeps the newest when full.
TEST(Fresh, RingKeepsNewest) {
    auto history = emptyHistory();
    for (int i = 0; i < DRAW_HISTORY_LIMIT + 5; ++i)
        rememberDraw(history.get(), static_cast<int16_t>(i % 30000 + 1));
    EXPECT_EQ(history->count, DRAW_HISTORY_LIMIT);
    EXPECT_EQ(drawBefore(history.get(), 0), (DRAW_HISTORY_LIMIT + 4) % 30000 + 1);
    EXPECT_EQ(drawBefore(history.get(), DRAW_HISTORY_LIMIT - 1), 6);
}

}  // namespace
