// The real bbshost on an ephemeral loopback port with a fresh data directory, called over
// telnet: logins, signup, the board full, a room of two, a question and its answer, the way
// back to the board menu, and a hostile caller that must not disturb anyone else.
#include "BoardProcess.h"
#include "TelnetTestClient.h"
#include "board/loop/CallLog.h"

#include <gtest/gtest.h>

#include <memory>
#include <numeric>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace servertest {
namespace {

using namespace std::chrono_literals;

constexpr const char* USER_ID_PROMPT = "User-ID (or NEW): ";
constexpr const char* BOARD_PROMPT = "Your choice: ";
constexpr const char* MODULE_PROMPT = "Quizmoot - your choice: ";

// How often `log` tells of `kind` from `address`: one by one in lines holding `shown`, and in
// the count lines of the minutes ("ADDRESS in the last minute, ...: KIND 7 times, ...").
struct Told {
    int shown = 0;
    int counted = 0;
};
Told toldInLog(const std::string& log, const std::string& address, const std::string& kind,
               const std::string& shown) {
    Told told;
    const std::string countLine = address + " in the last minute, not shown one by one";
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        if (line.find(countLine) == std::string::npos) {
            told.shown += line.find(shown) != std::string::npos;
            continue;
        }
        for (const std::string lead : {": ", ", "}) {
            const size_t at = line.find(lead + kind + " ");
            if (at == std::string::npos) continue;
            const std::string times = line.substr(at + lead.size() + kind.size() + 1);
            told.counted += times.rfind("once", 0) == 0 ? 1 : std::stoi(times);
        }
    }
    return told;
}

class Board : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(board_.ok()) << board_.log();
        board_.setOption("TICKSECS", "5");
    }

    void TearDown() override {
        if (!board_.running()) return;
        EXPECT_EQ(board_.stop(), 0) << board_.log();
        EXPECT_NE(board_.log().find("board stopped"), std::string::npos) << board_.log();
    }

    void startBoard() { ASSERT_TRUE(board_.start()) << board_.log(); }

    // A new caller at the user-ID prompt.
    std::unique_ptr<TelnetTestClient> call(TelnetTestClient::Options options = {}) {
        auto client = std::make_unique<TelnetTestClient>(board_.port(), options);
        EXPECT_TRUE(client->connected());
        EXPECT_TRUE(client->waitFor(USER_ID_PROMPT)) << client->pendingText();
        return client;
    }

    // From the user-ID prompt to the board menu.
    void login(TelnetTestClient& client, const std::string& userId, const std::string& password) {
        client.sendLine(userId);
        ASSERT_TRUE(client.waitFor("Password: "));
        client.sendLine(password);
        ASSERT_TRUE(client.waitFor(BOARD_PROMPT)) << client.pendingText();
    }

    void signup(TelnetTestClient& client, const std::string& userId, const std::string& password) {
        client.sendLine("NEW");
        ASSERT_TRUE(client.waitFor("Choose a user-ID"));
        client.sendLine(userId);
        ASSERT_TRUE(client.waitFor("Choose a password"));
        client.sendLine(password);
        ASSERT_TRUE(client.waitFor("again: "));
        client.sendLine(password);
        ASSERT_TRUE(client.waitFor(BOARD_PROMPT)) << client.pendingText();
    }

    // From the board menu into room `room` of the game.
    void enterRoom(TelnetTestClient& client, int room) {
        client.sendLine("1");
        ASSERT_TRUE(client.waitFor(MODULE_PROMPT)) << client.pendingText();
        client.sendLine(std::to_string(room));
        ASSERT_TRUE(client.waitFor("You are in room " + std::to_string(room)))
            << client.pendingText();
    }

    // A caller signed up, logged in and sitting in room 0.
    std::unique_ptr<TelnetTestClient> playerInRoom(const std::string& userId) {
        auto client = call();
        signup(*client, userId, userId + "-password");
        enterRoom(*client, 0);
        return client;
    }

    std::unique_ptr<TelnetTestClient> sysopInRoom() {
        auto client = call();
        login(*client, "Sysop", SYSOP_PASSWORD);
        enterRoom(*client, 0);
        return client;
    }

    BoardProcess board_;
};

// Signup then log-off then login again.
TEST_F(Board, SignupLogoffLogin) {
    startBoard();
    {
        auto client = call();
        signup(*client, "alice", "alice-password");
        EXPECT_NE(board_.log().find("signup channel 0 user alice"), std::string::npos);
        client->sendLine("G");
        EXPECT_TRUE(client->waitFor("Goodbye, alice"));
        EXPECT_TRUE(client->waitForClose());
    }
    EXPECT_TRUE(board_.waitForLog("user alice (logoff)", 5s)) << board_.log();
    auto again = call();
    login(*again, " ALICE ", "alice-password");  // found regardless of case and spaces
    EXPECT_TRUE(board_.waitForLog("logon channel 0 user alice", 5s)) << board_.log();
    // A second signup with the same user-ID in another case is refused.
    auto other = call();
    other->sendLine("NEW");
    ASSERT_TRUE(other->waitFor("Choose a user-ID"));
    other->sendLine("Alice");
    EXPECT_TRUE(other->waitFor("taken"));
}

// Wrong password and unknown user are refused alike and the third try hangs up.
TEST_F(Board, BadLoginsAlikeThirdHangs) {
    startBoard();
    auto client = call();
    client->sendLine("Sysop");
    ASSERT_TRUE(client->waitFor("Password: "));
    client->sendLine("not-the-password");
    EXPECT_TRUE(client->waitFor("Wrong user-ID or password."));
    ASSERT_TRUE(client->waitFor(USER_ID_PROMPT));
    client->sendLine("nobody-here");
    ASSERT_TRUE(client->waitFor("Password: "));
    client->sendLine("whatever-1");
    EXPECT_TRUE(client->waitFor("Wrong user-ID or password."));
    ASSERT_TRUE(client->waitFor(USER_ID_PROMPT));
    client->sendLine("Sysop");
    ASSERT_TRUE(client->waitFor("Password: "));
    client->sendLine("still-wrong");
    EXPECT_TRUE(client->waitFor("Goodbye"));
    EXPECT_TRUE(client->waitForClose());
    const std::string log = board_.log();
    EXPECT_NE(log.find("failed login channel 0 user Sysop"), std::string::npos) << log;
    EXPECT_NE(log.find("failed login channel 0 user nobody-here"), std::string::npos) << log;
    EXPECT_EQ(log.find("not-the-password"), std::string::npos) << "a password reached the log";
    // The right password still works on a new call.
    auto sysop = call();
    login(*sysop, "Sysop", SYSOP_PASSWORD);
}

TEST_F(Board, PasswordIsNotEchoed) {
    startBoard();
    auto client = call();
    client->sendLine("Sysop");
    ASSERT_TRUE(client->waitFor("Password: "));
    client->sendLine(SYSOP_PASSWORD);
    ASSERT_TRUE(client->waitFor(BOARD_PROMPT));
    EXPECT_EQ(client->rawBytes().find(SYSOP_PASSWORD), std::string::npos);
    EXPECT_NE(client->rawBytes().find("**************"), std::string::npos);
}

// Caller beyond the channels hears the lines are busy.
TEST_F(Board, ExtraCallerHearsBusy) {
    board_.setConfig("channels", "2");
    board_.setConfig("loginChannelsPercent", "100");  // both lines may wait for a logon
    startBoard();
    auto first = call();
    auto second = call();
    TelnetTestClient third(board_.port());
    ASSERT_TRUE(third.connected());
    EXPECT_TRUE(third.waitFor("All lines are busy"));
    EXPECT_TRUE(third.waitForClose());
    EXPECT_NE(board_.log().find("all lines busy"), std::string::npos);
    // A line that hangs up is free again.
    first.reset();
    ASSERT_TRUE(board_.waitForLog("disconnect channel 0", 5s)) << board_.log();
    auto fourth = call();
    login(*fourth, "Sysop", SYSOP_PASSWORD);
}

// Two callers play a question in one room and leave.
TEST_F(Board, TwoCallersPlayAndLeave) {
    startBoard();
    auto alice = playerInRoom("alice");
    auto sysop = sysopInRoom();
    EXPECT_TRUE(alice->waitFor("Sysop")) << "alice is told that the sysop joined";

    // Talk reaches the other caller of the room.
    alice->sendLine("hello there, sysop");
    EXPECT_TRUE(sysop->waitFor("alice: hello there, sysop")) << sysop->pendingText();
    sysop->sendLine("welcome alice");
    EXPECT_TRUE(alice->waitFor("Sysop: welcome alice")) << alice->pendingText();

    // A question comes with the next tick (every five seconds here).
    ASSERT_TRUE(alice->waitFor(">>> Question #", 12s)) << alice->pendingText();
    ASSERT_TRUE(sysop->waitFor(">>> Question #", 2s)) << sysop->pendingText();

    // The sysop may look up the answer; alice gives it.
    sysop->sendLine("cheat");
    ASSERT_TRUE(sysop->waitFor("the answer is: "));
    const auto answerLine = sysop->waitFor("\n");
    ASSERT_TRUE(answerLine);
    const std::string answer = answerLine->substr(0, answerLine->size() - 1);
    ASSERT_FALSE(answer.empty());
    alice->sendLine(answer);
    EXPECT_TRUE(alice->waitFor("Right!  You win")) << alice->pendingText();
    EXPECT_TRUE(sysop->waitFor("alice got it!  The answer was: " + answer)) << sysop->pendingText();

    // Out of the room, out of the game, back at the board menu, and off.
    alice->sendLine("x");
    ASSERT_TRUE(alice->waitFor(MODULE_PROMPT)) << alice->pendingText();
    EXPECT_TRUE(sysop->waitFor("alice has left the room"));
    alice->sendLine("X");
    ASSERT_TRUE(alice->waitFor("Board menu")) << alice->pendingText();
    ASSERT_TRUE(alice->waitFor(BOARD_PROMPT));
    EXPECT_TRUE(board_.waitForLog("leave module channel 0", 5s));
    alice->sendLine("G");
    EXPECT_TRUE(alice->waitForClose());
    EXPECT_TRUE(board_.waitForLog("user alice (logoff)", 5s));
}

// The numbers of the lines "<speaker>: burst N" in `text`, in the order they arrived.
std::vector<int> burstLinesOf(const std::string& speaker, const std::string& text) {
    const std::regex line(speaker + ": burst (\\d+)");
    std::vector<int> numbers;
    for (auto found = std::sregex_iterator(text.begin(), text.end(), line);
         found != std::sregex_iterator(); ++found) {
        numbers.push_back(std::stoi((*found)[1]));
    }
    return numbers;
}

// Two callers on two I/O threads talk at once as fast as they can type: each hears every line
// of the other exactly once and in the order it was said, whether output leaves each turn or is
// gathered after each write (`coalesceMilliseconds`).
class TalkBurst : public Board, public testing::WithParamInterface<const char*> {};

TEST_P(TalkBurst, OnceInOrder) {
    constexpr int LINES = 300;
    board_.setConfig("ioThreads", "2");
    board_.setConfig("inputLinesPerSecond", "0");  // the burst is served at once, not paced
    board_.setConfig("coalesceMilliseconds", GetParam());
    startBoard();
    auto alice = playerInRoom("alice");
    auto sysop = sysopInRoom();
    ASSERT_TRUE(alice->waitFor("Sysop")) << alice->pendingText();
    std::string aliceBurst;
    std::string sysopBurst;
    for (int number = 0; number < LINES; ++number) {
        aliceBurst += "burst " + std::to_string(number) + "\r\n";
        sysopBurst += "burst " + std::to_string(number) + "\r\n";
    }
    alice->send(aliceBurst);
    sysop->send(sysopBurst);
    const std::string last = ": burst " + std::to_string(LINES - 1) + "\n";
    const auto heardByAlice = alice->waitFor("Sysop" + last, 20s);
    const auto heardBySysop = sysop->waitFor("alice" + last, 20s);
    ASSERT_TRUE(heardByAlice) << alice->pendingText();
    ASSERT_TRUE(heardBySysop) << sysop->pendingText();
    std::vector<int> expected(LINES);
    std::iota(expected.begin(), expected.end(), 0);
    EXPECT_EQ(burstLinesOf("Sysop", *heardByAlice), expected);
    EXPECT_EQ(burstLinesOf("alice", *heardBySysop), expected);
    // Nothing more of the burst comes after the last line.
    alice->drain(300ms);
    sysop->drain(300ms);
    EXPECT_TRUE(burstLinesOf("Sysop", alice->pendingText()).empty()) << alice->pendingText();
    EXPECT_TRUE(burstLinesOf("alice", sysop->pendingText()).empty()) << sysop->pendingText();
}

INSTANTIATE_TEST_SUITE_P(Gather, TalkBurst, testing::Values("0", "20"));

// Dropped caller is hung up and the room is told.
TEST_F(Board, DroppedCallerRoomTold) {
    startBoard();
    auto alice = playerInRoom("alice");
    auto sysop = sysopInRoom();
    alice.reset();  // the line drops without a goodbye
    EXPECT_TRUE(sysop->waitFor("alice has dropped carrier")) << sysop->pendingText();
    EXPECT_TRUE(board_.waitForLog("user alice (hung up)", 5s)) << board_.log();
}

TEST_F(Board, HostileDisturbsNobody) {
    startBoard();
    auto alice = playerInRoom("alice");
    auto sysop = sysopInRoom();
    auto mallory = playerInRoom("mallory");
    ASSERT_TRUE(alice->waitFor("mallory"));
    ASSERT_TRUE(sysop->waitFor("mallory"));

    // Negotiation garbage: options nobody asked for, bare commands, a stray SE, a
    // subnegotiation of an unknown option, NUL bytes, ESC sequences and an OSC title string.
    std::string garbage =
        "\xff\xfb\x27\xff\xfd\x2a\xff\xfd\x56\xff\xfb\x22\xff\xf1\xff\xf0"
        "\xff\xf6\xff\xfa\x63"
        "abc\xff\xf0";
    garbage += std::string("\0\0\0", 3);
    garbage += "\x1b[2J\x1b[31;1m\x1b]0;owned\x07\x1bOP\x1b[1;5A";
    for (int i = 0; i < 50; ++i) garbage += "\xff\xfd\x01\xff\xfb\x03";
    mallory->send(garbage);
    mallory->send(std::string(10000, 'A') + "\r\n");
    mallory->sendLine("still here");

    // Mallory's long line reached the room capped, with no control codes in it.
    ASSERT_TRUE(alice->waitFor("mallory: AAAA")) << alice->pendingText();
    const auto longLine = alice->waitFor("\n");
    ASSERT_TRUE(longLine);
    EXPECT_LE(longLine->size(), 256u);
    EXPECT_TRUE(alice->waitFor("mallory: still here"));
    EXPECT_EQ(alice->rawBytes().find("owned"), std::string::npos);
    EXPECT_EQ(alice->rawBytes().find("\x1b[2J"), std::string::npos);
    EXPECT_EQ(alice->rawBytes().find(std::string("\0\0", 2)), std::string::npos);

    // The others carry on as before.
    sysop->sendLine("can you hear me");
    EXPECT_TRUE(alice->waitFor("Sysop: can you hear me")) << alice->pendingText();
    EXPECT_TRUE(mallory->waitFor("Sysop: can you hear me")) << mallory->pendingText();

    // An endless subnegotiation ends mallory's call, and only mallory's.
    mallory->send(std::string("\xff\xfa\x18") + std::string(400, 'z'));
    EXPECT_TRUE(mallory->waitForClose());
    EXPECT_TRUE(board_.waitForLog("subnegotiation too long", 5s)) << board_.log();
    EXPECT_TRUE(alice->waitFor("mallory has dropped carrier"));
    alice->sendLine("anyone else");
    EXPECT_TRUE(sysop->waitFor("alice: anyone else"));
    // The board still takes calls; a second logon of a user-ID already on is refused.
    auto newcomer = call();
    newcomer->sendLine("alice");
    ASSERT_TRUE(newcomer->waitFor("Password: "));
    newcomer->sendLine("alice-password");
    EXPECT_TRUE(newcomer->waitFor("already logged on"));
}

// Caller who does not read is cut off at the output bound.
TEST_F(Board, NonReaderCutOff) {
    board_.setConfig("maxPendingOutputBytes", "8192");
    board_.setConfig("inputLinesPerSecond", "0");  // the requests are served as they come
    startBoard();
    TelnetTestClient::Options slow;
    slow.receiveBuffer = 4096;
    auto reader = call();
    login(*reader, "Sysop", SYSOP_PASSWORD);
    auto sleeper = call(slow);
    signup(*sleeper, "sleepy", "sleepy-password");
    // Every "?" brings the help and the menu; the caller asks and never reads.
    std::string requests;
    for (int i = 0; i < 3000; ++i) requests += "?\r";
    sleeper->send(requests);
    EXPECT_TRUE(board_.waitForLog("user sleepy (output backlog", 10s)) << board_.log();
    // The board still serves the others at once.
    reader->sendLine("?");
    EXPECT_TRUE(reader->waitFor("Board menu", 2s));
}

// A caller who sends yell lines as fast as the line takes them leaves the flood in its own socket:
// the board takes a bounded part of it and serves it at the pace, in order, each line once,
// while everyone else is served as before, a slow reader in another room included.
TEST_F(Board, FlooderSlowsOnlyItself) {
    constexpr size_t MOST = 64 << 20;  // far more than the kernel buffers between them hold
    board_.setConfig("maxPendingOutputBytes", "16384");
    startBoard();
    auto flooder = playerInRoom("flooder");
    TelnetTestClient::Options slow;
    slow.receiveBuffer = 4096;
    auto sysop = call(slow);
    login(*sysop, "Sysop", SYSOP_PASSWORD);
    enterRoom(*sysop, 1);
    std::string block;
    for (int n = 0; n < 1000; ++n) block += "yell flood " + std::to_string(n) + "\r\n";
    EXPECT_LT(flooder->sendUntilStalled(block, MOST), MOST) << "the board read on";
    for (int n = 0; n < 12; ++n) {
        const auto heard =
            sysop->waitFor("flooder, to every room: yell flood " + std::to_string(n) + "\n");
        ASSERT_TRUE(heard) << sysop->pendingText();
        EXPECT_EQ(heard->find("to every room"), heard->rfind("to every room")) << *heard;
    }
    sysop->sendLine("still here");
    EXPECT_TRUE(sysop->waitFor("(said to the room)")) << sysop->pendingText();
    auto newcomer = call();
    EXPECT_TRUE(newcomer->connected());
    EXPECT_FALSE(board_.waitForLog("user flooder (", 2s)) << "the flooder was let go";
    EXPECT_EQ(board_.log().find("(output backlog"), std::string::npos) << board_.log();
}

TEST_F(Board, LineModeClientGetsNoEcho) {
    startBoard();
    TelnetTestClient::Options refusing;
    refusing.answerNegotiation = false;
    auto client = call(refusing);
    client->sendLine("Sysop");
    ASSERT_TRUE(client->waitFor("Password: "));
    EXPECT_EQ(client->rawBytes().find("Sysop\r\n"), std::string::npos);
    EXPECT_EQ(client->rawBytes().find("\x7fSysop"), std::string::npos);
    client->sendLine(SYSOP_PASSWORD);
    ASSERT_TRUE(client->waitFor(BOARD_PROMPT));
    EXPECT_EQ(client->rawBytes().find("*****"), std::string::npos);
}

TEST_F(Board, SignupCanBeTurnedOff) {
    board_.setConfig("signupEnabled", "false");
    startBoard();
    auto client = call();
    client->sendLine("NEW");
    EXPECT_TRUE(client->waitFor("signup is closed"));
    EXPECT_TRUE(client->waitFor(USER_ID_PROMPT));
}

// Caller who does not log on in time is let go.
TEST_F(Board, LateLogonLetGo) {
    board_.setConfig("loginSeconds", "5");
    startBoard();
    auto waiting = call();
    auto player = call();
    login(*player, "Sysop", SYSOP_PASSWORD);
    EXPECT_TRUE(waiting->waitFor("The time to log in is up", 10s));
    EXPECT_TRUE(waiting->waitForClose());
    EXPECT_TRUE(board_.waitForLog("login time up", 5s));
    // The caller who logged on in time stays on.
    player->sendLine("?");
    EXPECT_TRUE(player->waitFor(BOARD_PROMPT)) << player->pendingText();
}

TEST_F(Board, ConnectionsPerAddress) {
    board_.setConfig("maxConnectionsPerAddress", "1");
    startBoard();
    auto first = call();
    TelnetTestClient second(board_.port());
    EXPECT_TRUE(second.waitFor("Too many connections from your address"));
    EXPECT_TRUE(second.waitForClose());
    first.reset();
    ASSERT_TRUE(board_.waitForLog("disconnect channel 0", 5s));
    auto third = call();  // the address's count went down with the hang-up
}

// Failed logins are throttled per address.
TEST_F(Board, FailuresThrottled) {
    board_.setConfig("failedLoginsPerAddress", "2");
    startBoard();
    for (int attempt = 0; attempt < 2; ++attempt) {
        auto client = call();
        client->sendLine("Sysop");
        ASSERT_TRUE(client->waitFor("Password: "));
        client->sendLine("wrong-password");
        ASSERT_TRUE(client->waitFor("Wrong user-ID or password."));
    }
    // Even the right password is refused from this address for a while.
    auto client = call();
    client->sendLine("Sysop");
    ASSERT_TRUE(client->waitFor("Password: "));
    client->sendLine(SYSOP_PASSWORD);
    EXPECT_TRUE(client->waitFor("Too many failed logins"));
    EXPECT_TRUE(client->waitForClose());
    EXPECT_TRUE(board_.waitForLog("throttled", 5s));
}

// Failed logins of callers who hang up before the answer are throttled too.
TEST_F(Board, HangupFailuresThrottled) {
    board_.setConfig("failedLoginsPerAddress", "2");
    startBoard();
    // Each caller types a wrong password and hangs up before the check comes back.
    for (const char* userId : {"Sysop", "SYSOP"}) {
        auto client = call();
        client->send(std::string(userId) + "\r\nwrong-password\r\n");
        client.reset();
        EXPECT_TRUE(board_.waitForLog(std::string("failed login channel 0 user ") + userId, 5s))
            << board_.log();
    }
    auto client = call();
    client->sendLine("Sysop");
    ASSERT_TRUE(client->waitFor("Password: "));
    client->sendLine(SYSOP_PASSWORD);
    EXPECT_TRUE(client->waitFor("Too many failed logins")) << client->pendingText();
    EXPECT_TRUE(client->waitForClose());
}

// Module that cannot be loaded stops the start with its reason.
TEST_F(Board, BadModuleStopsStart) {
    board_.setConfig("modules", "[\"NOSUCH.so\"]");
    EXPECT_FALSE(board_.start());
    EXPECT_EQ(board_.startExitStatus(), 1);
    EXPECT_NE(board_.log().find("Cannot load module NOSUCH.so"), std::string::npos) << board_.log();
}

// The charset follows the terminal type and the caller's choice.
TEST_F(Board, CharsetByTypeOrChoice) {
    startBoard();
    const std::string boxUtf8 = "\xE2\x94\x8C\xE2\x94\x80";  // the box corner and line in UTF-8
    const std::string boxCp437 = "\xDA\xC4";
    TelnetTestClient::Options bbsTerminal;
    bbsTerminal.terminalType = "SyncTERM";
    auto client = call(bbsTerminal);
    login(*client, "Sysop", SYSOP_PASSWORD);
    client->sendLine("C");  // CP437 (from the terminal type) -> UTF-8
    ASSERT_TRUE(client->waitFor("Character set is now UTF-8"));
    ASSERT_TRUE(client->waitFor(BOARD_PROMPT));
    EXPECT_NE(client->rawBytes().find(boxUtf8), std::string::npos);
    client->sendLine("C");  // and back
    ASSERT_TRUE(client->waitFor("Character set is now CP437"));
    ASSERT_TRUE(client->waitFor(BOARD_PROMPT));
    EXPECT_NE(client->rawBytes().find(boxCp437), std::string::npos);
}

// Stop with callers on hangs them up and exits cleanly.
TEST_F(Board, StopHangsUpCallers) {
    startBoard();
    auto alice = playerInRoom("alice");
    auto sysop = sysopInRoom();
    EXPECT_EQ(board_.stop(), 0) << board_.log();
    EXPECT_TRUE(alice->waitFor("The board is closing down"));
    EXPECT_TRUE(alice->waitForClose());
    EXPECT_TRUE(sysop->waitForClose());
    const std::string log = board_.log();
    EXPECT_NE(log.find("user alice (board shutdown)"), std::string::npos) << log;
    EXPECT_NE(log.find("user Sysop (board shutdown)"), std::string::npos) << log;
    EXPECT_NE(log.find("board stopped"), std::string::npos) << log;
}

// Fatal error at start stops the board with the reason.
TEST_F(Board, FatalAtStartGivesReason) {
    board_.setOption("TICKSECS", "500");  // outside its bounds: the module's start-up is fatal
    EXPECT_FALSE(board_.start());
    EXPECT_EQ(board_.startExitStatus(), 1);
    const std::string log = board_.log();
    EXPECT_NE(log.find("fatal: Message file error: QZMOOT.MCV line"), std::string::npos) << log;
    EXPECT_NE(log.find("TICKSECS"), std::string::npos) << log;
}

// A raw client is echoed when it sends keys and not when it sends lines.
TEST_F(Board, RawClientEchoBySending) {
    startBoard();
    TelnetTestClient::Options raw;
    raw.raw = true;
    auto keys = call(raw);
    keys->send("S");  // a key alone: a character terminal, so the board echoes
    ASSERT_TRUE(keys->waitFor("S")) << keys->pendingText();
    keys->send("ysop");
    ASSERT_TRUE(keys->waitFor("ysop")) << keys->pendingText();
    keys->send("\r");
    ASSERT_TRUE(keys->waitFor("Password: ")) << keys->pendingText();
    EXPECT_NE(keys->rawBytes().find("Sysop\r\n"), std::string::npos)
        << "typed keys are echoed and the line ends on the screen: "
        << testing::PrintToString(keys->rawBytes());
    for (char key : std::string(SYSOP_PASSWORD)) keys->send(std::string(1, key));
    keys->send("\r");
    ASSERT_TRUE(keys->waitFor(BOARD_PROMPT)) << keys->pendingText();
    EXPECT_NE(keys->rawBytes().find("**************"), std::string::npos);
    EXPECT_EQ(keys->rawBytes().find(SYSOP_PASSWORD), std::string::npos);

    auto lines = call(raw);
    lines->sendLine("Sysop");
    ASSERT_TRUE(lines->waitFor("Password: ")) << lines->pendingText();
    EXPECT_EQ(lines->rawBytes().find("Sysop"), std::string::npos)
        << "a client that sends whole lines has shown them itself";
}

// Eight addresses with four connections each try to hold every line at the user-ID prompt; a
// new caller from another address still gets a line and logs on.
TEST_F(Board, LockOutLeavesNewcomerIn) {
    startBoard();
    std::vector<std::unique_ptr<TelnetTestClient>> attackers;
    for (int host = 2; host <= 9; ++host) {
        for (int i = 0; i < 4; ++i) {
            TelnetTestClient::Options options;
            options.sourceAddress = "127.0.0." + std::to_string(host);
            attackers.push_back(std::make_unique<TelnetTestClient>(board_.port(), options));
            ASSERT_TRUE(attackers.back()->connected());
        }
    }
    int held = 0;
    int turnedAway = 0;
    for (auto& attacker : attackers) {
        const auto seen = attacker->waitFor(USER_ID_PROMPT, 3s);
        if (seen && !attacker->waitForClose(100ms)) {
            ++held;
        } else {
            ++turnedAway;
        }
    }
    EXPECT_LE(held, 16) << "at most half the channels wait for a logon";
    EXPECT_GE(turnedAway, 16);
    TelnetTestClient::Options newcomer;
    newcomer.sourceAddress = "127.0.0.1";
    auto caller = call(newcomer);
    login(*caller, "Sysop", SYSOP_PASSWORD);
    EXPECT_TRUE(board_.waitForLog("the line went to a new caller", 5s)) << board_.log();
}

// Callers who connect and go again and again from one address are logged one by one only the
// first few times a minute; the rest are counted, and the stop writes the count.
TEST_F(Board, RepeatedCallsSummedUp) {
    constexpr int CALLS = 12;
    board_.setConfig("maxConnectionsPerAddress", std::to_string(CALLS));
    board_.setConfig("loginChannelsPercent", "100");
    startBoard();
    std::vector<std::unique_ptr<TelnetTestClient>> callers;
    for (int i = 0; i < CALLS; ++i) callers.push_back(call());
    ASSERT_EQ(board_.stop(), 0) << board_.log();
    const std::string log = board_.log();
    const Told connects = toldInLog(log, "127.0.0.1", "connect", " connect channel ");
    EXPECT_EQ(connects.shown + connects.counted, CALLS) << log;
    EXPECT_LE(connects.shown, 2 * server::CallLog::SHOWN_PER_MINUTE) << "five a minute at most";
    const Told ends =
        toldInLog(log, "127.0.0.1", "disconnect (board shutdown)", "(board shutdown)");
    EXPECT_EQ(ends.shown + ends.counted, CALLS) << log;
    EXPECT_LE(ends.shown, 2 * server::CallLog::SHOWN_PER_MINUTE);
}

}  // namespace
}  // namespace servertest
