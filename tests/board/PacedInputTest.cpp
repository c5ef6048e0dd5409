// The pace of a caller's input lines in-process, on the manual clock: a burst served at once and
// the rest one each interval, each line once and in order, typing echoed at once; a flooder
// slows no one else; lines typed during a slowed password check wait their turn as held input
// and are still dropped by the dialogue.
#include "SessionRig.h"

#include <gtest/gtest.h>

namespace servertest {
namespace {

using namespace std::chrono_literals;

constexpr int LINES_PER_SECOND = 4;  // one line each 250 ms
constexpr int BURST = 3;

class Paced : public testing::Test {
protected:
    Paced()
        : rig_([](server::BoardConfig& config) {
              config.inputLinesPerSecond = LINES_PER_SECOND;
              config.inputLineBurst = BURST;
              config.failedLoginsPerAccount = 1;
              config.slowLoginSeconds = 10;
          }) {
        rig_.addAccount("alice", "alice-password");
        rig_.addAccount("bob", "bob-password");
    }

    // A caller in the test module, with a full allowance of lines.
    std::shared_ptr<TestConnection> inModule(const std::string& userId) {
        auto caller = rig_.call();
        EXPECT_TRUE(rig_.login(*caller, userId, userId + "-password"));
        rig_.advance(1s);
        rig_.typeLine(*caller, "1");
        EXPECT_NE(screenText(caller->take()).find("[enter"), std::string::npos);
        rig_.advance(1s);
        return caller;
    }

    SessionRig rig_;
};

TEST_F(Paced, BurstThenOneEachInterval) {
    auto alice = inModule("alice");
    alice->type("l0\rl1\rl2\rl3\rl4\r");
    rig_.settle();
    std::string screen = alice->take();
    for (const char* served : {"[echo 1:l0]", "[echo 1:l1]", "[echo 1:l2]"}) {
        EXPECT_NE(screen.find(served), std::string::npos) << served << " in " << screen;
    }
    EXPECT_EQ(screen.find("[echo 1:l3]"), std::string::npos) << screen;
    EXPECT_NE(screen.find("l3\r\n"), std::string::npos) << "the waiting line is echoed";
    EXPECT_EQ(screen.find("l4"), std::string::npos) << "nothing behind it is";
    EXPECT_EQ(alice->untakenInput(), 3u) << "l4 waits unedited";

    rig_.advance(249ms);
    EXPECT_EQ(alice->take(), "");
    rig_.advance(1ms);
    screen = alice->take();
    EXPECT_NE(screen.find("[echo 1:l3]"), std::string::npos) << screen;
    EXPECT_NE(screen.find("l4\r\n"), std::string::npos) << screen;
    EXPECT_EQ(screen.find("[echo 1:l4]"), std::string::npos) << screen;
    rig_.advance(250ms);
    EXPECT_EQ(alice->take(), "[echo 1:l4]");
    EXPECT_EQ(alice->untakenInput(), 0u);

    // The allowance is spent: a line now waits, and typing is still echoed at once.
    alice->type("xyz");
    rig_.settle();
    EXPECT_EQ(alice->take(), "xyz");
    alice->type("\r");
    rig_.settle();
    EXPECT_EQ(alice->take(), "\r\n");
    rig_.advance(250ms);
    EXPECT_EQ(alice->take(), "[echo 1:xyz]");
}

// A hundred lines at once come through in order, each once, over the time the pace gives them.
TEST_F(Paced, FloodInOrderOthersServed) {
    auto alice = inModule("alice");
    auto bob = inModule("bob");
    constexpr int LINES = 100;
    std::string flood;
    for (int n = 0; n < LINES; ++n) flood += "f" + std::to_string(n) + "\r";
    alice->type(flood);
    rig_.settle();
    EXPECT_GT(alice->untakenInput(), 0u);
    rig_.typeLine(*bob, "hello");
    EXPECT_NE(bob->take().find("[echo 1:hello]"), std::string::npos) << "bob is served at once";

    rig_.advance(std::chrono::milliseconds(1000 * (LINES - BURST) / LINES_PER_SECOND));
    const std::string screen = alice->take();
    size_t at = 0;
    for (int n = 0; n < LINES; ++n) {
        const std::string served = "[echo 1:f" + std::to_string(n) + "]";
        const size_t found = screen.find(served, at);
        ASSERT_NE(found, std::string::npos) << served << " after " << at << " in " << screen;
        at = found + served.size();
        EXPECT_EQ(screen.find(served, at), std::string::npos) << served << " twice";
    }
    EXPECT_EQ(alice->untakenInput(), 0u);
}

// During a slowed check the dialogue drops what is typed, as it always has; the pace hands it the
// lines one by one meanwhile, and what waits counts as the caller's untaken input.
TEST_F(Paced, LinesWaitDuringCheck) {
    auto alice = rig_.call();
    rig_.typeLine(*alice, "alice");
    rig_.typeLine(*alice, "wrong-password");  // the one failure that slows the user-ID
    ASSERT_NE(screenText(alice->take()).find("Wrong user-ID"), std::string::npos);
    rig_.advance(1s);
    rig_.typeLine(*alice, "alice");
    rig_.typeLine(*alice, "alice-password");
    ASSERT_NE(screenText(alice->take()).find("the check takes 10 seconds"), std::string::npos);
    rig_.advance(1s);

    std::string typed;
    for (int n = 0; n < 20; ++n) typed += "x\r";
    alice->type(typed);
    rig_.settle();
    EXPECT_EQ(alice->untakenInput(), typed.size() - 2 * (BURST + 1))
        << "the burst is served and one more line waits, edited";
    rig_.advance(9s);
    EXPECT_EQ(alice->untakenInput(), 0u);
    const std::string screen = screenText(alice->take());
    EXPECT_TRUE(screen.ends_with(RIG_MENU_PROMPT)) << screen;
    EXPECT_EQ(screen.find("No such choice"), std::string::npos) << "no line outlived the check";
}

}  // namespace
}  // namespace servertest
