// The host core driven through the test host with TSTMOD.so: call order and host state seen by
// the module's routines, leaving the module, hang-up, timers, guards and load failures.
#include <gtest/gtest.h>

#include "platform/host/BbsHost.h"
#include "platform/host/HostCore.h"
#include "platform/keyed/KeyedFile.h"
#include "tests/host/HostTestSupport.h"
#include "tests/testhost/TestHost.h"

namespace {

const char TSTMOD_MCV[] =
    "1 TIMER  num 0 60 {5}\n"
    "2 SYSKEY text {Sysop}\n"
    "10 ECHO  msg {[echo %d:%s]}\n";

testhost::Options tstmod(std::string mcv = TSTMOD_MCV) {
    testhost::Options o;
    o.channels = 4;
    o.modulePath = TSTMOD_PATH;
    o.messageFile = testhost::MessageFileChoice::Custom;
    o.customMessageFile = std::move(mcv);
    o.createFiles = false;
    return o;
}

class Core : public testing::Test {
protected:
    void SetUp() override { board.start(); }
    testhost::TestHost board{tstmod()};
};

// Loads the module through its init export.
TEST_F(Core, LoadsViaInitExport) {
    EXPECT_EQ(host::moduleCount(), 1);
    EXPECT_STREQ(host::moduleName(0), "Quizmoot");
    EXPECT_EQ(board.console(), (std::vector<std::string>{"TSTMOD Active", "0"}));
}

// Enter runs the input routine at once with sub-state zero and no words.
TEST_F(Core, EnterRunsInputAtOnce) {
    board.logon(2, "alice");
    EXPECT_EQ(board.raw(2), "[logon ch=2 mod=-1 sub=0]");
    EXPECT_TRUE(board.enter(2));
    EXPECT_EQ(board.raw(2), "[enter ch=2 mod=0 sub=0][words=0]");
    EXPECT_EQ(board.moduleOf(2), 0);
    EXPECT_TRUE(board.type(2, "  hello   there "));
    EXPECT_EQ(board.raw(2), "[echo 2:hello   there]");
    EXPECT_EQ(board.raw(0), "");
}

// Result zero takes the caller to the board menu.
TEST_F(Core, ZeroResultToBoardMenu) {
    board.logon(1, "bob");
    board.enter(1);
    board.raw(1);
    EXPECT_FALSE(board.type(1, "quit"));
    EXPECT_EQ(board.raw(1), "[quit ch=1 mod=0 sub=1]");
    EXPECT_EQ(board.moduleOf(1), -1);
    EXPECT_FALSE(board.type(1, "hello"));  // at the board menu no module serves the line
    EXPECT_EQ(board.raw(1), "");
    EXPECT_TRUE(board.enter(1));  // entering again starts at sub-state 0
    EXPECT_EQ(board.raw(1), "[enter ch=1 mod=0 sub=0][words=0]");
}

// Hangup sees the user record unchanged then frees the channel.
TEST_F(Core, HangupSeesRecordThenFrees) {
    board.logon(3, "carol");
    board.enter(3);
    board.type(3, "something");
    board.raw(3);
    board.hangup(3);
    EXPECT_EQ(board.raw(3), "[hangup ch=3 mod=0 sub=1]");
    EXPECT_EQ(board.moduleOf(3), -1);
    EXPECT_STREQ(accountOfChannel(3)->userId, "");
    EXPECT_EQ(userTable[3].online, 0);
    board.hangup(3);  // no caller any more: no routine runs
    EXPECT_EQ(board.raw(3), "");
    EXPECT_FALSE(board.enter(3));
}

TEST_F(Core, EveryLogonRunsLogon) {
    board.logon(0, "a");
    board.logon(1, "b");
    EXPECT_EQ(board.raw(0), "[logon ch=0 mod=-1 sub=0]");
    EXPECT_EQ(board.raw(1), "[logon ch=1 mod=-1 sub=0]");
}

// Timers run once when due with no channel served.
TEST_F(Core, TimersRunOnceWhenDue) {
    board.logon(1, "dave");
    board.enter(1);
    board.type(1, "timer 10");
    board.discard();
    board.advance(9);
    EXPECT_EQ(board.raw(1), "");
    board.advance(1);
    for (int ch = 0; ch < 4; ++ch) EXPECT_EQ(board.raw(ch), "[timer ch=-1 user0=1]") << ch;
    board.advance(100);
    EXPECT_EQ(board.raw(1), "");  // one-shot
    EXPECT_EQ(host::secondsUntilNextTimer(), -1);
}

// Keys and key options of the served caller.
TEST_F(Core, KeysOfServedCaller) {
    board.logon(0, "sysop", {"SYSOP"});
    board.logon(1, "guest", {"Science"});
    board.enter(0);
    board.enter(1);
    board.discard();
    board.type(0, "sysop");
    board.type(1, "sysop");
    board.type(1, "key science");
    board.type(1, "key history");
    EXPECT_EQ(board.raw(0), "[sysop=1]");
    EXPECT_EQ(board.raw(1), "[sysop=0][key science=1][key history=0]");
}

// Channels out of range are ignored.
TEST_F(Core, BadChannelsIgnored) {
    board.logon(4, "x");
    board.logon(-1, "y");
    EXPECT_FALSE(board.enter(9));
    EXPECT_FALSE(board.type(-2, "hello"));
    board.hangup(40);
    EXPECT_FALSE(host::enterModule(0, 5));  // no such module
    EXPECT_EQ(host::moduleOf(12), -1);
    for (int ch = 0; ch < 4; ++ch) EXPECT_EQ(board.raw(ch), "");
}

TEST_F(Core, ShutdownRunsRoutine) {
    board.shutdown();
    EXPECT_EQ(board.console().back(), "5");
    EXPECT_EQ(host::moduleCount(), 0);
}

// Keyed failures become the host's fatal report.
TEST_F(Core, KeyedFailureIsFatal) {
    hosttest::TempFile notKeyed("NOTKEYED.DAT", "plain text, not a keyed file");
    try {
        keyed::open(notKeyed.path().c_str(), 400);
        FAIL() << "no fatal report";
    } catch (const testhost::FatalError& f) {
        EXPECT_EQ(std::string(f.what()).rfind("QUIZMOOT keyed file error: OPEN status ", 0), 0u)
            << f.what();
        EXPECT_NE(std::string(f.what()).find(notKeyed.path()), std::string::npos);
    }
}

// The core knows no module: unless its environment names one, the report has a neutral title.
TEST(CoreStart, TransportNamesFailure) {
    hosttest::RecordingEnvironment environment;
    host::startHost(1, environment);
    hosttest::TempFile notKeyed("PLAIN.DAT", "plain text, not a keyed file");
    try {
        keyed::open(notKeyed.path().c_str(), 400);
        FAIL() << "no fatal report";
    } catch (const hosttest::Fatal& f) {
        EXPECT_EQ(std::string(f.what()), "keyed file error: OPEN status " +
                                             std::to_string(keyed::STATUS_NOT_A_KEYED_FILE) +
                                             " on " + notKeyed.path());
    }
}

// An option outside the module's bounds stops start-up.
TEST(CoreStart, OptionOutOfBounds) {
    testhost::TestHost board(tstmod("1 TIMER num 0 99 {80}\n2 SYSKEY text {}\n10 ECHO msg {}\n"));
    try {
        board.start();
        FAIL() << "started";
    } catch (const testhost::FatalError& f) {
        EXPECT_NE(std::string(f.what()).find(
                      "entry 1 (TIMER) is 80, but the module needs a value from 0 to 60"),
                  std::string::npos)
            << f.what();
    }
}

// Load failures give a cause.
TEST(CoreStart, LoadFailureGivesCause) {
    hosttest::RecordingEnvironment environment;
    host::startHost(2, environment);
    std::string cause;
    EXPECT_EQ(host::loadModule("/nonexistent/NOPE.so", cause), -1);
    EXPECT_NE(cause.find("cannot load /nonexistent/NOPE.so"), std::string::npos);
    EXPECT_EQ(host::loadModule(BBSHOST_LIB_PATH, cause), -1);
    EXPECT_NE(cause.find("has no export _INIT__LIBBBSHOSTMOD"), std::string::npos) << cause;
}

// Timers straight on the core: order of due timers, and timers set for "now" by a timer.
std::vector<int> timerLog;
void timerA() {
    timerLog.push_back(1);
}
void timerB() {
    timerLog.push_back(2);
}
void timerChain() {
    timerLog.push_back(3);
    scheduleRoutine(0, timerA);
}

// Due timers run in time then scheduling order.
TEST(Timers, RunInTimeThenOrder) {
    hosttest::RecordingEnvironment environment;
    host::startHost(1, environment);
    timerLog.clear();
    scheduleRoutine(5, timerB);
    scheduleRoutine(3, timerA);
    scheduleRoutine(5, timerChain);
    scheduleRoutine(-4, timerB);  // a negative delay is "now"
    EXPECT_EQ(host::secondsUntilNextTimer(), 0);
    host::runDueTimers();
    EXPECT_EQ(timerLog, (std::vector<int>{2}));
    environment.clock += 5;
    host::runDueTimers();
    EXPECT_EQ(timerLog, (std::vector<int>{2, 1, 2, 3}));
    EXPECT_EQ(host::secondsUntilNextTimer(), 0);  // the chained one waits for the next run
    host::runDueTimers();
    EXPECT_EQ(timerLog, (std::vector<int>{2, 1, 2, 3, 1}));
    EXPECT_EQ(host::secondsUntilNextTimer(), -1);
}

}  // namespace
