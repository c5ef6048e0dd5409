// The addresses calling for a line to log in on, without a board: the order of those turned
// away, the calls that ended before a logon, how both lapse when an address stops calling, how
// many addresses count as calling, and the bound on what is remembered.
#include "board/LineQueue.h"

#include <gtest/gtest.h>

#include <string>

namespace servertest {
namespace {

using namespace std::chrono_literals;
using server::LineQueue;

constexpr auto LIVE = 60s;
const server::Clock::TimePoint T0{};

// The first address turned away is next in line until it gets a line.
TEST(LineQueue, TurnedAwayInOrder) {
    LineQueue queue(LIVE);
    EXPECT_TRUE(queue.nextInLine("10.0.0.9", T0)) << "nobody waits";
    queue.turnedAway("10.0.0.1", T0);
    queue.turnedAway("10.0.0.2", T0 + 1s);
    queue.turnedAway("10.0.0.1", T0 + 2s);  // keeps its place
    EXPECT_TRUE(queue.nextInLine("10.0.0.1", T0 + 2s));
    EXPECT_FALSE(queue.nextInLine("10.0.0.2", T0 + 2s));
    EXPECT_FALSE(queue.nextInLine("10.0.0.9", T0 + 2s));
    queue.seated("10.0.0.1");
    EXPECT_TRUE(queue.nextInLine("10.0.0.2", T0 + 2s));
    EXPECT_FALSE(queue.isCalling("10.0.0.1", T0 + 2s)) << "seated";
    EXPECT_TRUE(queue.isCalling("10.0.0.2", T0 + 2s));
    EXPECT_EQ(queue.calling(T0 + 2s), 1u);
    EXPECT_FALSE(queue.isCalling("10.0.0.2", T0 + 1s + LIVE + 1s)) << "stopped calling";
}

// A call that ends before its caller logs on leaves the address calling while it calls again
// within the lapse; the lapse without calls ends that, and so does a call that ends logged on.
TEST(LineQueue, UnfinishedKeepsCalling) {
    LineQueue queue(LIVE);
    EXPECT_FALSE(queue.isCalling("10.0.0.1", T0));
    queue.callEnded("10.0.0.1", false, T0);
    EXPECT_TRUE(queue.isCalling("10.0.0.1", T0));
    for (auto at = T0 + 50s; at < T0 + 300s; at += 50s) {
        queue.called("10.0.0.1", at);
        EXPECT_TRUE(queue.isCalling("10.0.0.1", at)) << "still calling";
    }
    EXPECT_TRUE(queue.isCalling("10.0.0.1", T0 + 250s + LIVE));
    EXPECT_FALSE(queue.isCalling("10.0.0.1", T0 + 251s + LIVE)) << "lapsed";
    EXPECT_EQ(queue.calling(T0 + 251s + LIVE), 0u);
}

TEST(LineQueue, LogonEndsUnfinished) {
    LineQueue queue(LIVE);
    queue.callEnded("10.0.0.2", false, T0);
    queue.callEnded("10.0.0.2", true, T0 + 1s);
    EXPECT_FALSE(queue.isCalling("10.0.0.2", T0 + 1s)) << "the next call logged on";
    EXPECT_EQ(queue.calling(T0 + 1s), 0u);
    queue.callEnded("10.0.0.3", true, T0 + 1s);
    EXPECT_EQ(queue.calling(T0 + 1s), 0u) << "a call that logged on is not remembered";
    queue.turnedAway("10.0.0.4", T0 + 1s);
    queue.callEnded("10.0.0.4", true, T0 + 2s);
    EXPECT_TRUE(queue.isCalling("10.0.0.4", T0 + 2s)) << "keeps its place in line";
}

// Addresses turned away and addresses whose calls ended unfinished count once each, as long as
// they call.
TEST(LineQueue, CountsEachAddressOnce) {
    LineQueue queue(LIVE);
    queue.turnedAway("10.0.0.1", T0);
    queue.callEnded("10.0.0.1", false, T0);
    queue.callEnded("10.0.0.2", false, T0 + 10s);
    queue.turnedAway("10.0.0.3", T0 + 20s);
    EXPECT_EQ(queue.calling(T0 + 20s), 3u);
    queue.seated("10.0.0.1");  // still marked by its unfinished call
    queue.seated("10.0.0.3");  // nothing left of it
    EXPECT_EQ(queue.calling(T0 + 20s), 2u);
    EXPECT_EQ(queue.calling(T0 + 10s + LIVE + 1s), 0u);
}

// However many addresses call, at most MAX_ADDRESSES are remembered; one that comes when all of
// them still call is not, and is remembered again once they have lapsed.
TEST(LineQueue, BoundedInAddresses) {
    LineQueue queue(LIVE);
    for (size_t n = 0; n < LineQueue::MAX_ADDRESSES; ++n) {
        queue.callEnded("10.1." + std::to_string(n), false, T0);
    }
    queue.callEnded("10.2.0.1", false, T0 + 1s);
    queue.turnedAway("10.2.0.2", T0 + 1s);
    EXPECT_FALSE(queue.isCalling("10.2.0.1", T0 + 1s));
    EXPECT_TRUE(queue.nextInLine("10.2.0.3", T0 + 1s)) << "10.2.0.2 got no place before it";
    EXPECT_EQ(queue.calling(T0 + 1s), LineQueue::MAX_ADDRESSES);
    queue.callEnded("10.2.0.1", false, T0 + LIVE + 1s);
    EXPECT_TRUE(queue.isCalling("10.2.0.1", T0 + LIVE + 1s));
    EXPECT_EQ(queue.calling(T0 + LIVE + 1s), 1u);
}

}  // namespace
}  // namespace servertest
