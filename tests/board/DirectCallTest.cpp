// A direct call in-process (the real switchboard and host core with TSTMOD.so, a test connection,
// the manual clock): logged on at once, straight into the module, out when the caller leaves it,
// a notice when the last minute begins and the end when the time is over.
#include "SessionRig.h"

#include "board/Switchboard.h"

#include <gtest/gtest.h>

namespace doortest {
namespace {

using namespace std::chrono_literals;
using servertest::screenText;
using servertest::SessionRig;
using servertest::TestConnection;

constexpr const char* NEARLY_UP = "Your time on this call is nearly up";

class Direct : public testing::Test {
protected:
    std::shared_ptr<TestConnection> directCall(std::chrono::seconds timeLeft,
                                               std::vector<std::string> keys = {}) {
        server::DirectCall call;
        call.userId = "bob@Dreamland";
        call.keys = std::move(keys);
        call.timeLeft = timeLeft;
        call.origin = "bob of Dreamland node 1 level 20";
        auto caller = std::make_shared<TestConnection>(rig_.switchboard().io(), "door:Dreamland/1");
        rig_.switchboard().seat(caller, call);
        EXPECT_TRUE(rig_.switchboard().userOnline("BOB@dreamland")) << "online as it is seated";
        rig_.settle();
        return caller;
    }

    SessionRig rig_;
};

// The caller is logged on and in the module at once, and leaving it ends the call.
TEST_F(Direct, InModuleAtOnceLeaveEnds) {
    auto caller = directCall(0s);
    const std::string screen = screenText(caller->take());
    EXPECT_NE(screen.find("[logon ch=0"), std::string::npos) << screen;
    EXPECT_NE(screen.find("[enter ch=0 mod=0 sub=0]"), std::string::npos) << screen;
    EXPECT_EQ(screen.find("User-ID"), std::string::npos) << screen;
    EXPECT_EQ(screen.find("Your choice"), std::string::npos) << "no board menu: " << screen;
    rig_.typeLine(*caller, "hello");
    EXPECT_NE(screenText(caller->take()).find("[echo 1:hello]"), std::string::npos);
    rig_.typeLine(*caller, "quit");
    const std::string end = screenText(caller->take());
    EXPECT_NE(end.find("Returning you to your board. Goodbye!"), std::string::npos) << end;
    EXPECT_EQ(end.find("Your choice"), std::string::npos) << end;
    EXPECT_TRUE(caller->ended());
    EXPECT_EQ(caller->endReason(), "left the game");
    EXPECT_FALSE(rig_.switchboard().userOnline("bob@Dreamland"));
}

// The last minute is announced, and the end of the time ends the call.
TEST_F(Direct, LastMinuteThenTimeUp) {
    auto caller = directCall(5min);
    caller->take();
    rig_.advance(4min - 1s);
    EXPECT_EQ(screenText(caller->take()).find(NEARLY_UP), std::string::npos);
    rig_.advance(1s);
    EXPECT_NE(screenText(caller->take()).find(NEARLY_UP), std::string::npos);
    rig_.advance(1min - 1s);
    EXPECT_FALSE(caller->closedByBoard());
    rig_.advance(1s);
    EXPECT_NE(screenText(caller->take()).find("Your time is up. Returning you to your board."),
              std::string::npos);
    EXPECT_TRUE(caller->ended());
    EXPECT_EQ(caller->endReason(), "time up");
}

// Less than a minute left is announced at once.
TEST_F(Direct, UnderAMinuteToldAtOnce) {
    auto caller = directCall(20s);
    EXPECT_NE(screenText(caller->take()).find(NEARLY_UP), std::string::npos);
    rig_.advance(19s);
    EXPECT_FALSE(caller->closedByBoard());
    rig_.advance(1s);
    EXPECT_EQ(caller->endReason(), "time up");
}

// The keys are only those the call brings.
TEST_F(Direct, OnlyTheCallsKeys) {
    struct Case {
        std::vector<std::string> keys;
        const char* seen;
    };
    const Case cases[] = {{{}, "[sysop=0]"}, {{"SYSOP"}, "[sysop=1]"}};
    for (const Case& c : cases) {
        auto caller = directCall(0s, c.keys);
        caller->take();
        rig_.typeLine(*caller, "sysop");
        EXPECT_NE(screenText(caller->take()).find(c.seen), std::string::npos) << c.seen;
        rig_.typeLine(*caller, "quit");
    }
}

}  // namespace
}  // namespace doortest
