// The share of the channels that callers not logged on may hold, in-process: a newcomer takes
// the line of an address that holds more than its share, or of a caller who has waited past the
// busy login time, or, while a crowd of addresses calls for lines, of the caller who has waited
// longest at the user-ID prompt; it is refused only while none of these exists; lines beyond
// the share stay for callers who log on.
#include "SessionRig.h"

#include "board/session/CallerSession.h"

#include <gtest/gtest.h>

namespace servertest {
namespace {

using namespace std::chrono_literals;

constexpr const char* GREETING = "User-ID (or NEW): ";

void shareSettings(server::BoardConfig& config) {
    config.channels = 8;  // four lines for callers not logged on
    config.loginChannelsPercent = 50;
    config.busyLoginSeconds = 20;
}

class Share : public testing::Test {
protected:
    Share() : rig_(shareSettings) {
        rig_.addAccount("alice", "alice-password");
        rig_.addAccount("bob", "bob-password");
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

    // Callers from 10.0.0.1 to 10.0.0.4, a second apart, fill the share at the user-ID prompt;
    // then 10.0.0.5 to 10.0.0.8 are turned away: as many addresses call as the share holds.
    std::vector<std::shared_ptr<TestConnection>> crowd() {
        std::vector<std::shared_ptr<TestConnection>> held;
        for (const char* address : {"10.0.0.1", "10.0.0.2", "10.0.0.3", "10.0.0.4"}) {
            held.push_back(rig_.call(address));
            rig_.advance(1s);
        }
        for (const char* address : {"10.0.0.5", "10.0.0.6", "10.0.0.7", "10.0.0.8"}) {
            EXPECT_TRUE(refusedForLogin(*rig_.call(address))) << address;
            rig_.advance(100ms);
        }
        return held;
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

// While as many addresses call for a line as the share holds, a new address takes the line of
// the caller who has waited longest at the user-ID prompt, whatever its address. Before that
// the fourth address is turned away like the others; after it the crowd, and the caller let go,
// call again and take nothing: not the newcomer's line, not each other's, not a logged-on one.
TEST_F(Share, CrowdLetsNewAddressIn) {
    auto on = rig_.call("10.0.1.1");
    ASSERT_TRUE(rig_.login(*on, "alice", "alice-password"));
    const auto held = crowd();
    auto newcomer = rig_.call("10.0.0.9");
    EXPECT_TRUE(greeted(*newcomer));
    EXPECT_TRUE(toldTimeIsUp(*held[0]));
    for (const char* address : {"10.0.0.1", "10.0.0.5", "10.0.0.6", "10.0.0.7", "10.0.0.8"}) {
        EXPECT_TRUE(refusedForLogin(*rig_.call(address))) << address << " calls again";
    }
    for (size_t at = 1; at < held.size(); ++at) EXPECT_TRUE(greeted(*held[at])) << at;
    EXPECT_TRUE(greeted(*newcomer));
    EXPECT_FALSE(on->closedByBoard());
    EXPECT_TRUE(rig_.login(*newcomer, "bob", "bob-password")) << screenText(newcomer->received());
}

// In a crowd the line taken is that of the caller who has waited longest without giving a
// user-ID: one who typed a user-ID or NEW keeps the line, one who typed a blank line or whose
// connection is not ready to greet yet (an SSH caller before authenticating) gives it up.
TEST(Crowd, TakesLongestWithoutUserId) {
    struct Case {
        const char* first;  // what the caller who waited longest did
        bool keepsLine;
    };
    const Case cases[] = {
        {"user-ID", true},
        {"NEW", true},
        {"blank line", false},
        {"not ready", false},
    };
    for (const Case& c : cases) {
        SessionRig rig(shareSettings);
        const std::string what = c.first;
        auto first = std::make_shared<TestConnection>(rig.switchboard().io(), "10.0.0.1");
        if (what == "not ready") first->holdReady();
        rig.switchboard().seat(first);
        rig.settle();
        if (what == "user-ID") rig.typeLine(*first, "alice");
        if (what == "NEW") rig.typeLine(*first, "NEW");
        if (what == "blank line") rig.typeLine(*first, "");
        rig.advance(1s);
        std::vector<std::shared_ptr<TestConnection>> later;
        for (const char* address : {"10.0.0.2", "10.0.0.3", "10.0.0.4"}) {
            later.push_back(rig.call(address));
            rig.advance(1s);
        }
        for (const char* address : {"10.0.0.5", "10.0.0.6", "10.0.0.7", "10.0.0.8"}) {
            rig.call(address);
        }
        auto newcomer = rig.call("10.0.0.9");
        EXPECT_FALSE(newcomer->closedByBoard()) << what;
        EXPECT_EQ(first->closedByBoard(), !c.keepsLine) << what;
        EXPECT_EQ(later[0]->closedByBoard(), c.keepsLine) << what << ": the next longest";
        EXPECT_FALSE(later[1]->closedByBoard()) << what;
        EXPECT_FALSE(later[2]->closedByBoard()) << what;
    }
}

// An address whose call ended before a logon is no new address while it keeps calling: in a
// crowd it takes nobody's line, but waits its turn like the addresses turned away.
TEST_F(Share, UnfinishedCallWaitsItsTurn) {
    const auto held = crowd();
    held[3]->hangUp();  // 10.0.0.4 hangs up at the prompt
    rig_.settle();
    auto filler = rig_.call("10.0.1.1");  // a new address has the free line
    EXPECT_TRUE(greeted(*filler));
    EXPECT_TRUE(refusedForLogin(*rig_.call("10.0.0.4")));
    rig_.advance(10s);
    EXPECT_TRUE(refusedForLogin(*rig_.call("10.0.0.4"))) << "still calling";
    for (const auto& caller : {held[0], held[1], held[2], filler}) {
        EXPECT_TRUE(greeted(*caller));
    }
}

}  // namespace
}  // namespace servertest
