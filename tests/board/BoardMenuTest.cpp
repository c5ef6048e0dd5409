// The board menu and the session around it in-process: the menu and its answers, the charset
// switch, logoff, the way into a module and back, the host core's timers on the board's clock,
// idle logoff, the output bound and the stop with callers on.
#include "SessionRig.h"

#include "board/session/CallerSession.h"
#include "platform/host/HostCore.h"

#include <gtest/gtest.h>

namespace servertest {
namespace {

using namespace std::chrono_literals;

constexpr const char* PASSWORD = "alice-password";

class Menu : public testing::Test {
protected:
    explicit Menu(std::function<void(server::BoardConfig&)> configure = {})
        : rig_(std::move(configure)) {
        rig_.addAccount("alice", PASSWORD);
        rig_.addAccount("bob", "bob-password");
    }

    std::shared_ptr<TestConnection> loggedOn(const std::string& userId,
                                             const std::string& password = PASSWORD) {
        auto caller = rig_.call();
        EXPECT_TRUE(rig_.login(*caller, userId, password)) << screenText(caller->received());
        caller->take();
        return caller;
    }

    std::string answer(TestConnection& caller, std::string_view line) {
        rig_.typeLine(caller, line);
        return screenText(caller.take());
    }

    SessionRig rig_;
};

TEST_F(Menu, ChoicesAndTheirAnswers) {
    auto alice = loggedOn("alice");
    struct Case {
        const char* line;
        std::vector<const char*> shown;  // texts the answer contains, in order
    };
    const Case cases[] = {
        {"?",
         {"Type the number of a game", "Board menu", "1  Test games", "C  Character set", "?  Help",
          "G  Goodbye: log off", RIG_MENU_PROMPT}},
        {"x", {"No such choice. Type ? for help.", RIG_MENU_PROMPT}},
        {"9", {"No such choice.", RIG_MENU_PROMPT}},
        {"   ", {RIG_MENU_PROMPT}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const std::string text = answer(*alice, c.line);
        size_t from = 0;
        for (const char* expected : c.shown) {
            const size_t at = text.find(expected, from);
            ASSERT_NE(at, std::string::npos) << expected << " in: " << text;
            from = at;
        }
        EXPECT_TRUE(text.ends_with(RIG_MENU_PROMPT)) << text;
    }
}

// Charset switch changes how the box is sent.
TEST_F(Menu, CharsetSwitchChangesBox) {
    auto alice = loggedOn("alice");
    rig_.typeLine(*alice, "c");
    std::string bytes = alice->take();
    EXPECT_NE(bytes.find("Character set is now CP437"), std::string::npos);
    EXPECT_NE(bytes.find("\xDA\xC4\xC4\xBF"), std::string::npos) << "the box in CP437";
    rig_.typeLine(*alice, "C");
    bytes = alice->take();
    EXPECT_NE(bytes.find("Character set is now UTF-8"), std::string::npos);
    EXPECT_NE(bytes.find("\xE2\x94\x8C\xE2\x94\x80"), std::string::npos) << "the box in UTF-8";
}

// Goodbye logs off and the channel is free again.
TEST_F(Menu, GoodbyeFreesTheChannel) {
    auto alice = loggedOn("alice");
    const std::string text = answer(*alice, "g");
    EXPECT_NE(text.find("Goodbye, alice. Thanks for calling!"), std::string::npos) << text;
    EXPECT_TRUE(alice->ended());
    EXPECT_EQ(alice->endReason(), "logoff");
    EXPECT_EQ(rig_.switchboard().sessionAt(0), nullptr);
    EXPECT_EQ(host::moduleOf(0), -1);
    auto next = rig_.call();
    EXPECT_NE(rig_.switchboard().sessionAt(0), nullptr) << "channel 0 is free for the next caller";
}

TEST_F(Menu, ModuleEnteredServedLeft) {
    auto alice = loggedOn("alice");
    std::string text = answer(*alice, "1");
    EXPECT_NE(text.find("[enter ch=0 mod=0 sub=0]"), std::string::npos) << text;
    EXPECT_EQ(host::moduleOf(0), 0);
    text = answer(*alice, "hello module");
    EXPECT_NE(text.find("[echo 2:hello module]"), std::string::npos) << text;
    text = answer(*alice, "quit");
    EXPECT_NE(text.find("[quit ch=0 mod=0 sub=1]"), std::string::npos) << text;
    EXPECT_NE(text.find("Board menu"), std::string::npos) << text;
    EXPECT_TRUE(text.ends_with(RIG_MENU_PROMPT)) << text;
    EXPECT_EQ(host::moduleOf(0), -1);
}

// Host timers ring on the board's clock for every caller.
TEST_F(Menu, HostTimersOnBoardClock) {
    auto alice = loggedOn("alice");
    auto bob = loggedOn("bob", "bob-password");
    rig_.typeLine(*alice, "1");
    rig_.typeLine(*alice, "timer 30");
    alice->take();
    bob->take();
    rig_.advance(29s);
    EXPECT_EQ(screenText(alice->take()).find("[timer"), std::string::npos);
    rig_.advance(2s);
    EXPECT_NE(screenText(alice->take()).find("[timer ch=-1 user0=1]"), std::string::npos);
    EXPECT_NE(screenText(bob->take()).find("[timer ch=-1 user0=1]"), std::string::npos);
}

// Dropped caller in a module gets its hang up routine.
TEST_F(Menu, DropRunsHangUpRoutine) {
    auto alice = loggedOn("alice");
    auto bob = loggedOn("bob", "bob-password");
    rig_.typeLine(*alice, "1");
    alice->hangUp();
    rig_.settle();
    EXPECT_EQ(rig_.switchboard().sessionAt(0), nullptr);
    EXPECT_EQ(host::moduleOf(0), -1) << "the host core let channel 0 go";
    EXPECT_FALSE(bob->closedByBoard());
}

class Idle : public Menu {
protected:
    Idle() : Menu([](server::BoardConfig& config) { config.idleMinutes = 10; }) {}
};

// Typing puts the idle log-off off and silence ends the call.
TEST_F(Idle, TypingDefersSilenceEnds) {
    auto alice = loggedOn("alice");
    rig_.advance(9min);
    alice->type("?");  // a key typed, no line yet
    rig_.settle();
    rig_.advance(9min);
    EXPECT_FALSE(alice->closedByBoard()) << "the key was typed nine minutes ago";
    rig_.advance(1min);
    EXPECT_NE(screenText(alice->received()).find("You have been idle too long. Goodbye!"),
              std::string::npos);
    EXPECT_EQ(alice->endReason(), "idle");
}

class OutputBound : public Menu {
protected:
    OutputBound()
        : Menu([](server::BoardConfig& config) { config.maxPendingOutputBytes = 4096; }) {}
};

// A caller who does not read is cut off and the others are served.
TEST_F(OutputBound, NonReaderCutOthersOn) {
    auto reader = loggedOn("alice");
    auto sleeper = loggedOn("bob", "bob-password");
    sleeper->stallOutput(true);
    for (int i = 0; i < 20; ++i) sleeper->typeLine("?");
    rig_.settle();
    EXPECT_TRUE(sleeper->ended());
    EXPECT_EQ(sleeper->endReason(), "output backlog over 4096 bytes");
    EXPECT_NE(answer(*reader, "?").find("Board menu"), std::string::npos);
}

// Stop tells every caller in one line and runs the hang up and shutdown routines.
TEST_F(Menu, StopTellsAndRunsRoutines) {
    auto alice = loggedOn("alice");
    auto waiting = rig_.call();
    waiting->take();
    rig_.typeLine(*alice, "1");
    alice->take();
    rig_.switchboard().stop("SIGTERM");
    rig_.settle();
    for (TestConnection* caller : {alice.get(), waiting.get()}) {
        EXPECT_EQ(screenText(caller->take()), "\nThe board is closing down. Goodbye!\n");
        EXPECT_TRUE(caller->ended());
        EXPECT_EQ(caller->endReason(), "board shutdown");
    }
    EXPECT_EQ(host::moduleCount(), 0) << "the shutdown routines ran and the module is unloaded";
}

}  // namespace
}  // namespace servertest
