// The share of the channels that callers not logged on may hold, in-process: a newcomer takes
// the line of an address that holds more than its share, or of a caller who has waited past the
// busy login time, and is refused only while neither exists; lines beyond the share stay for
// callers who log on.
#include "SessionRig.h"

#include "platform/server/CallerSession.h"

#include <gtest/gtest.h>

namespace servertest {
namespace {

using namespace std::chrono_literals;

constexpr const char* GREETING = "User-ID (or NEW): ";

class Share : public testing::Test {
protected:
    Share()
        : rig_([](server::BoardConfig& config) {
              config.channels = 8;  // four lines for callers not logged on
              config.loginChannelsPercent = 50;
              config.busyLoginSeconds = 20;
          }) {
        rig_.addAccount("alice", "alice-password");
    }

    static bool greeted(const TestConnection& caller) {
        return screenText(caller.received()).ends_with(GREETING) && !caller.closedByBoard();
    }
    static bool refusedForLogin(const TestConnection& caller) {
        return caller.received().find("All lines for logging in are busy") != std::string::npos;
    }
    static bool toldTimeIsUp(const TestConnection& caller) {
        return caller.received().find("The time to log in is up. Goodbye!") != std::string::npos &&
               caller.ended();
    }

    SessionRig rig_;
};

// A newcomer takes the line of the address holding the most.
TEST_F(Share, TakesFromBusiestAddress) {
    std::vector<std::shared_ptr<TestConnection>> held;
    for (const char* address : {"10.0.0.1", "10.0.0.1", "10.0.0.1", "10.0.0.2"}) {
        held.push_back(rig_.call(address));
        rig_.advance(1s);
    }
    for (const auto& caller : held) EXPECT_TRUE(greeted(*caller));
    auto newcomer = rig_.call("10.0.0.3");
    EXPECT_TRUE(greeted(*newcomer));
    EXPECT_TRUE(toldTimeIsUp(*held[0])) << "the longest waiting line of 10.0.0.1 went";
    for (size_t at = 1; at < held.size(); ++at) EXPECT_TRUE(greeted(*held[at])) << at;
    // 10.0.0.1 now holds two, the others one each: a call from 10.0.0.2 takes none of them
    // (nobody holds two more than it) and, before the busy login time, is refused.
    auto second = rig_.call("10.0.0.2");
    EXPECT_TRUE(refusedForLogin(*second));
    EXPECT_TRUE(second->closedByBoard());
    EXPECT_TRUE(greeted(*newcomer)) << "the newcomer keeps its line";
    EXPECT_TRUE(rig_.login(*newcomer, "alice", "alice-password"))
        << screenText(newcomer->received());
}

// Past the busy login time the longest waiting caller gives up the line.
TEST_F(Share, LongestWaitingYields) {
    std::vector<std::shared_ptr<TestConnection>> held;
    for (const char* address : {"10.0.0.1", "10.0.0.2", "10.0.0.3", "10.0.0.4"}) {
        held.push_back(rig_.call(address));
        rig_.advance(2s);
    }
    // The first called 8 s ago: younger than the busy login time, so nobody yields yet.
    auto early = rig_.call("10.0.0.5");
    EXPECT_TRUE(refusedForLogin(*early));
    rig_.advance(12s);  // the first is now 20 s on
    auto newcomer = rig_.call("10.0.0.5");
    EXPECT_TRUE(greeted(*newcomer));
    EXPECT_TRUE(toldTimeIsUp(*held[0]));
    for (size_t at = 1; at < held.size(); ++at) EXPECT_TRUE(greeted(*held[at])) << at;
    EXPECT_EQ(held[0]->endReason(), "login time up: the line went to a new caller");
}

// Lines beyond the share stay for callers who log on.
TEST_F(Share, RestStaysForLoggedOn) {
    std::vector<std::shared_ptr<TestConnection>> held;
    for (const char* address : {"10.0.0.1", "10.0.0.2", "10.0.0.3", "10.0.0.4"}) {
        held.push_back(rig_.call(address));
    }
    // Four of eight lines are free, but none for another caller who has not logged on.
    auto refused = rig_.call("10.0.0.5");
    EXPECT_TRUE(refusedForLogin(*refused));
    // One of the four logs on: its line no longer counts against the share.
    ASSERT_TRUE(rig_.login(*held[0], "alice", "alice-password"));
    auto next = rig_.call("10.0.0.5");
    EXPECT_TRUE(greeted(*next));
    int seated = 0;
    for (int channel = 0; channel < rig_.config().channels; ++channel) {
        if (rig_.switchboard().sessionAt(channel)) ++seated;
    }
    EXPECT_EQ(seated, 5);
}

// A freed line goes to the address that waited longest, not to the fastest caller.
TEST_F(Share, FreedLineToLongestWaiter) {
    std::vector<std::shared_ptr<TestConnection>> held;
    for (const char* address : {"10.0.0.1", "10.0.0.2", "10.0.0.3", "10.0.0.4"}) {
        held.push_back(rig_.call(address));
    }
    rig_.advance(1s);
    EXPECT_TRUE(refusedForLogin(*rig_.call("10.0.0.5")));  // waits first
    rig_.advance(1s);
    EXPECT_TRUE(refusedForLogin(*rig_.call("10.0.0.6")));  // waits second
    rig_.advance(20s);  // every held line is past the busy login time now
    // The second in line calls again and again: it gets no line while the first still waits.
    for (int again = 0; again < 3; ++again) {
        EXPECT_TRUE(refusedForLogin(*rig_.call("10.0.0.6"))) << again;
    }
    auto first = rig_.call("10.0.0.5");
    EXPECT_TRUE(greeted(*first));
    auto second = rig_.call("10.0.0.6");
    EXPECT_TRUE(greeted(*second)) << "then it is next";
    EXPECT_TRUE(toldTimeIsUp(*held[0]));
    EXPECT_TRUE(toldTimeIsUp(*held[1]));
}

// A place in line lapses when its address stops calling.
TEST_F(Share, PlaceLapsesWithoutCalls) {
    std::vector<std::shared_ptr<TestConnection>> held;
    for (const char* address : {"10.0.0.1", "10.0.0.2", "10.0.0.3", "10.0.0.4"}) {
        held.push_back(rig_.call(address));
    }
    EXPECT_TRUE(refusedForLogin(*rig_.call("10.0.0.5")));  // then never calls again
    rig_.advance(30s);
    EXPECT_TRUE(refusedForLogin(*rig_.call("10.0.0.6"))) << "10.0.0.5 is still in line";
    rig_.advance(31s);
    EXPECT_TRUE(greeted(*rig_.call("10.0.0.6"))) << "a minute on, 10.0.0.5's place has lapsed";
}

}  // namespace
}  // namespace servertest
