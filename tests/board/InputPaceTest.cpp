// The two bounds on a caller's input without a session: the pace at which lines are served (a
// burst at once, then one line each interval, the allowance back after a pause, none at 0 lines
// a second) and the bound that stops a connection's reading until the session takes its input.
#include "board/net/InputFlow.h"
#include "board/session/LinePace.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using server::Clock;
using server::InputFlow;
using server::LinePace;

const Clock::TimePoint START = Clock::TimePoint{} + 1000h;

// Each line comes at its time; 'y' it is served, 'n' it waits.
TEST(LinePace, ServesBurstThenPace) {
    struct Case {
        const char* what;
        int perSecond;
        int burst;
        std::vector<Clock::Duration> comes;
        std::string served;
    };
    const Case cases[] = {
        {"a burst at once, then none", 4, 3, {0ms, 0ms, 0ms, 0ms, 10ms}, "yyynn"},
        {"one line each quarter second", 4, 1, {0ms, 100ms, 250ms, 260ms, 499ms, 500ms}, "ynynny"},
        {"the burst refills after a pause",
         4,
         3,
         {0ms, 0ms, 0ms, 750ms, 750ms, 750ms, 750ms},
         "yyyyyyn"},
        {"a pause refills no more than the burst", 4, 2, {0ms, 10s, 10s, 10s}, "yyyn"},
        {"no pace serves everything", 0, 1, {0ms, 0ms, 0ms, 0ms, 0ms}, "yyyyy"},
        {"a burst of 0 is a burst of 1", 2, 0, {0ms, 0ms, 500ms}, "yny"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LinePace pace(c.perSecond, c.burst);
        std::string served;
        for (Clock::Duration at : c.comes) served += pace.take(START + at) ? 'y' : 'n';
        EXPECT_EQ(served, c.served);
    }
}

// A held line is due exactly at nextAt(), not a tick before.
TEST(LinePace, NextAtIsFirstDueTime) {
    for (const auto& [perSecond, burst] : {std::pair{4, 1}, {4, 10}, {3, 2}, {1000, 5}}) {
        SCOPED_TRACE(std::to_string(perSecond) + " a second, burst " + std::to_string(burst));
        LinePace pace(perSecond, burst);
        int served = 0;
        while (pace.take(START)) ++served;
        EXPECT_EQ(served, burst);
        const Clock::TimePoint due = pace.nextAt();
        EXPECT_GT(due, START);
        EXPECT_FALSE(pace.take(due - 1ns));
        EXPECT_TRUE(pace.take(due));
        EXPECT_FALSE(pace.take(due)) << "one line per interval once the burst is spent";
    }
}

// Reading stops past the bound and is woken once when enough is taken, not before.
TEST(InputFlow, StopsPastBound) {
    InputFlow flow;
    flow.reported(InputFlow::MAX_UNTAKEN);
    EXPECT_TRUE(flow.mayRead()) << "the bound itself may still be read on";
    EXPECT_FALSE(flow.taken(1)) << "no wake for a connection that did not stop";
    flow.reported(513);
    EXPECT_FALSE(flow.mayRead());
    EXPECT_TRUE(flow.stopped());
    EXPECT_FALSE(flow.taken(511)) << "still past the bound";
    EXPECT_TRUE(flow.taken(1)) << "back at the bound: read on";
    EXPECT_FALSE(flow.stopped());
    EXPECT_FALSE(flow.taken(100)) << "woken once";
    EXPECT_EQ(flow.untaken(), InputFlow::MAX_UNTAKEN - 100);
    flow.taken(InputFlow::MAX_UNTAKEN);
    EXPECT_EQ(flow.untaken(), 0u) << "more taken than reported leaves nothing, not a wrap";
    EXPECT_TRUE(flow.mayRead());
}

}  // namespace
