// The rules of gathering output (OutputGathering) and of releasing what is held (HeldOutput),
// on times passed in: nothing here waits for a clock.
#include "board/net/HeldOutput.h"
#include "board/net/OutputGathering.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using server::HeldOutput;
using server::OutputGathering;
using TimePoint = OutputGathering::Clock::time_point;

constexpr TimePoint at(std::chrono::microseconds since) {
    return TimePoint(std::chrono::duration_cast<OutputGathering::Clock::duration>(since));
}

TEST(Gathering, WhenOutputLeaves) {
    struct Case {
        const char* what;
        std::chrono::milliseconds interval;
        bool wrote;    // a write began at 10 ms
        bool hurried;  // hurry() after it
        std::chrono::microseconds now;
        std::chrono::microseconds leaves;
    };
    const Case cases[] = {
        {"off", 0ms, true, false, 10'500us, 10'500us},
        {"quiet: nothing written yet", 2ms, false, false, 10'500us, 10'500us},
        {"right after a write: held to its interval's end", 2ms, true, false, 10'500us, 12'000us},
        {"at the interval's end", 2ms, true, false, 12'000us, 12'000us},
        {"quiet since the interval", 2ms, true, false, 15'000us, 15'000us},
        {"hurried: at once", 2ms, true, true, 10'500us, 10'500us},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OutputGathering gathering(c.interval);
        if (c.wrote) gathering.wrote(at(10ms));
        if (c.hurried) gathering.hurry();
        EXPECT_EQ(gathering.leaveAt(at(c.now)), at(c.leaves));
        EXPECT_EQ(gathering.dueNow(at(c.now)), c.now == c.leaves);
    }
}

TEST(Gathering, WriteAnswersHurry) {
    OutputGathering gathering(2ms);
    gathering.wrote(at(10ms));
    gathering.hurry();
    EXPECT_TRUE(gathering.dueNow(at(10'100us)));
    gathering.wrote(at(10'100us));
    EXPECT_FALSE(gathering.hurried());
    EXPECT_EQ(gathering.leaveAt(at(10'200us)), at(12'100us)) << "the next output is held again";
}

// Holds leave at the first release at or after their time rounded up to a tick; holds of one
// tick leave together, in the order they came.
TEST(HeldOutput, ReleasedByTick) {
    asio::io_context io;
    HeldOutput& held = asio::use_service<HeldOutput>(io);
    std::vector<std::string> released;
    const auto hold = [&](std::chrono::microseconds when, std::string name) {
        held.hold(at(when), [&released, name] { released.push_back(name); });
    };
    hold(2'000us, "c");
    hold(1'000us, "a");   // on a tick
    hold(1'200us, "b1");  // rounded up to 1.5 ms
    hold(1'300us, "b2");  // the same tick, after b1
    held.releaseDue(at(999us));
    EXPECT_TRUE(released.empty());
    held.releaseDue(at(1'000us));
    EXPECT_EQ(released, (std::vector<std::string>{"a"}));
    held.releaseDue(at(1'499us));
    EXPECT_EQ(released.size(), 1u) << "b1 and b2 wait for their tick";
    held.releaseDue(at(1'500us));
    EXPECT_EQ(released, (std::vector<std::string>{"a", "b1", "b2"}));
    EXPECT_EQ(held.held(), 1u);
    held.releaseDue(at(5'000us));
    EXPECT_EQ(released.back(), "c");
    EXPECT_EQ(held.held(), 0u);
}

}  // namespace
