// Door calls end to end, the test playing the calling board: it writes the drop files, starts
// the real `bbshost door` on a pseudo-terminal (stdio) and with an inherited socket, next to a
// telnet caller of the real board. Door callers and telnet callers share a room, door identities
// stay apart from local accounts, time left and the board's stop end the door as they should.
#include "BoardProcess.h"
#include "DoorProcess.h"
#include "TelnetTestClient.h"
#include "board/loop/CallLog.h"
#include "board/net/DescriptorLimit.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace doortest {
namespace {

using namespace std::chrono_literals;
using servertest::BoardProcess;
using servertest::TelnetTestClient;

constexpr const char* MODULE_PROMPT = "Quizmoot - your choice: ";
constexpr const char* LOCAL_BOB_PASSWORD = "bob-password-1";

// The descriptors a process holds open.
int openDescriptors(pid_t pid) {
    const std::filesystem::path folder = "/proc/" + std::to_string(pid) + "/fd";
    int count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) ++count;
    return count;
}

// Occurrences of `text` in `log`.
int timesIn(const std::string& log, const std::string& text) {
    int count = 0;
    for (auto at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++count;
    return count;
}

// What the board sends on `fd` until it closes (read with a generous time-out as a safety net).
std::string readToEnd(int fd) {
    timeval safety{30, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &safety, sizeof safety);
    std::string reply;
    char buffer[512];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) reply.append(buffer, n);
    return reply;
}

class Call : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(board_.ok()) << board_.log();
        board_.setOption("TICKSECS", "5");
    }

    void TearDown() override {
        if (board_.running()) {
            EXPECT_EQ(board_.stop(), 0) << board_.log();
        }
    }

    void startBoard() {
        ASSERT_TRUE(board_.start()) << board_.log();
        ASSERT_NE(board_.log().find("door socket "), std::string::npos) << board_.log();
    }

    std::string dropPath(const std::string& name) const { return files_.path(name).string(); }

    // A connection to the door socket that sends nothing yet; -1 when the board took none.
    // Without waiting, a connect finds the socket's backlog full instead of waiting for room.
    int connectDoorSocket(bool wait = true) const {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | (wait ? 0 : SOCK_NONBLOCK), 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string path = board_.directory() + "/door.sock";
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
            if (!wait) ::fcntl(fd, F_SETFL, 0);
            return fd;
        }
        ::close(fd);
        return -1;
    }

    std::vector<std::string> doorWords(const std::string& dropFile, bool stdio) const {
        std::vector<std::string> words = {"door", board_.directory(), "--dropfile", dropFile};
        if (stdio) words.push_back("--stdio");
        return words;
    }

    // A stdio door for `alias` of board "Dreamland", at the game's menu.
    std::unique_ptr<DoorProcess> stdioDoor(const std::string& alias, int node, int emulation = 1,
                                           int level = 20) {
        const std::string path = dropPath(alias + std::to_string(node) + ".sys");
        writeDropFile(path, door32Lines(0, 0, "Dreamland", alias, 30, emulation, node, level));
        auto door = DoorProcess::onTerminal(doorWords(path, true));
        EXPECT_TRUE(door->waitFor(MODULE_PROMPT)) << door->pendingText() << door->errors();
        return door;
    }

    // A socket door (DOOR32.SYS comm type 2) for `alias` of board "Dreamland", at the game's menu.
    std::unique_ptr<DoorProcess> socketDoor(const std::string& alias, int node, int emulation) {
        const std::string path = dropPath(alias + std::to_string(node) + ".sys");
        SocketLine line = makeSocketLine();
        writeDropFile(path, door32Lines(2, line.doorEnd, "Dreamland", alias, 30, emulation, node));
        auto door = DoorProcess::onSocket(doorWords(path, false), line);
        EXPECT_TRUE(door->waitFor(MODULE_PROMPT)) << door->pendingText() << door->errors();
        return door;
    }

    void enterRoom(DoorProcess& door) {
        door.typeLine("0");
        ASSERT_TRUE(door.waitFor("You are in room 0")) << door.pendingText();
    }

    std::unique_ptr<TelnetTestClient> telnetInRoom(const std::string& userId,
                                                   const std::string& password,
                                                   TelnetTestClient::Options options = {}) {
        auto client = std::make_unique<TelnetTestClient>(board_.port(), options);
        EXPECT_TRUE(client->enterRoom(userId, password)) << client->pendingText();
        return client;
    }

    // Every keyed file of the data directory passes `keyfile check`.
    void expectFilesIntact() {
        for (const char* file : {"QZMOOTPL.DAT", "QZMOOT00.DAT"}) {
            const std::string command = std::string(KEYFILE_PATH) + " check " + board_.directory() +
                                        "/" + file + " >/dev/null 2>&1";
            EXPECT_EQ(std::system(command.c_str()), 0) << file;
        }
    }

    BoardProcess board_;
    testsupport::TempFolder files_{"qz-door-calls"};
};

// Two door callers and a telnet caller play one room.
TEST_F(Call, TwoDoorsAndTelnetInARoom) {
    ASSERT_EQ(
        board_.runTool("user add " + board_.directory() + " bob --password " + LOCAL_BOB_PASSWORD),
        0);
    startBoard();
    auto sysop = telnetInRoom("Sysop", servertest::SYSOP_PASSWORD);

    // A stdio door: no login prompt, no board menu, straight into the game. A high level on the
    // calling board is no sysop key here.
    const std::string bobPath = dropPath("bob.sys");
    writeDropFile(bobPath, door32Lines(0, 0, "Dreamland", "bob", 30, 1, 1, 255));
    auto bob = DoorProcess::onTerminal(doorWords(bobPath, true));
    const auto bobMenu = bob->waitFor(MODULE_PROMPT);
    ASSERT_TRUE(bobMenu) << bob->pendingText() << bob->errors();
    EXPECT_EQ(bobMenu->find("User-ID"), std::string::npos) << *bobMenu;
    EXPECT_EQ(bobMenu->find("Board menu"), std::string::npos) << *bobMenu;
    bob->typeLine("S");
    EXPECT_TRUE(bob->waitFor("The sysop menu is for the sysop only.")) << bob->pendingText();
    enterRoom(*bob);
    EXPECT_TRUE(sysop->waitFor("bob@Dreamland has joined the room")) << sysop->pendingText();

    // A socket door with ASCII emulation.
    auto carol = socketDoor("carol", 2, 0);
    enterRoom(*carol);
    EXPECT_TRUE(bob->waitFor("carol@Dreamland has joined the room")) << bob->pendingText();
    EXPECT_TRUE(sysop->waitFor("carol@Dreamland has joined the room"));

    // Everyone's talk reaches the two others.
    bob->typeLine("hello from bob");
    EXPECT_TRUE(sysop->waitFor("bob@Dreamland: hello from bob")) << sysop->pendingText();
    EXPECT_TRUE(carol->waitFor("bob@Dreamland: hello from bob")) << carol->pendingText();
    // The socket door's line is telnet: the caller's telnet commands never reach the room.
    carol->typeLine(
        "\xff\xf1hi from \xff\xfb\x1f"
        "carol");
    EXPECT_TRUE(sysop->waitFor("carol@Dreamland: hi from carol")) << sysop->pendingText();
    EXPECT_TRUE(bob->waitFor("carol@Dreamland: hi from carol")) << bob->pendingText();
    sysop->sendLine("caf\xc3\xa9 for the doors");  // UTF-8 from the telnet caller
    EXPECT_TRUE(bob->waitFor("Sysop: caf\x82 for the doors")) << "ANSI: CP437";
    EXPECT_TRUE(carol->waitFor("Sysop: cafe for the doors")) << "ASCII: the nearest letter";

    // A question; the sysop looks up the answer, the stdio door caller gives it.
    ASSERT_TRUE(bob->waitFor(">>> Question #", 12s)) << bob->pendingText();
    sysop->sendLine("cheat");
    ASSERT_TRUE(sysop->waitFor("the answer is: "));
    const auto answerLine = sysop->waitFor("\n");
    ASSERT_TRUE(answerLine);
    const std::string answer = answerLine->substr(0, answerLine->size() - 1);
    bob->typeLine(answer);
    EXPECT_TRUE(bob->waitFor("Right!  You win")) << bob->pendingText();
    EXPECT_TRUE(sysop->waitFor("bob@Dreamland got it!  The answer was: " + answer));
    EXPECT_TRUE(carol->waitFor("bob@Dreamland got it!  The answer was: " + answer));
    bob->typeLine("score");
    EXPECT_TRUE(bob->waitFor("Your score: ")) << bob->pendingText();

    // The ASCII door caller got no escape sequence; the ANSI one got colour.
    EXPECT_EQ(carol->rawBytes().find('\x1b'), std::string::npos);
    EXPECT_NE(bob->rawBytes().find("\x1b["), std::string::npos);

    // The local account bob has no score of the door caller bob.
    auto localBob = telnetInRoom("bob", LOCAL_BOB_PASSWORD);
    localBob->sendLine("score");
    EXPECT_TRUE(localBob->waitFor("You have no score yet")) << localBob->pendingText();

    // A caller who hangs up on the calling board ends the door too.
    carol->hangUp();
    EXPECT_EQ(carol->waitForExit(), 0) << carol->errors();
    EXPECT_TRUE(board_.waitForLog("user carol@Dreamland (hung up)", 5s)) << board_.log();

    // Leaving the game ends the door: back to the calling board with status 0.
    bob->typeLine("x");
    ASSERT_TRUE(bob->waitFor(MODULE_PROMPT));
    bob->typeLine("X");
    EXPECT_TRUE(bob->waitFor("Returning you to your board")) << bob->pendingText();
    EXPECT_EQ(bob->waitForExit(), 0) << bob->errors();
    EXPECT_TRUE(board_.waitForLog("user bob@Dreamland (left the game)", 5s)) << board_.log();
    EXPECT_TRUE(sysop->waitFor("bob@Dreamland has left Quizmoot"));
}

// A door caller who types without pause waits in the door's line: the board reads no more of the
// door socket while the caller's lines wait their turn, and serves the others, a slow reader in
// the room included.
TEST_F(Call, FlooderWaitsInLine) {
    constexpr size_t MOST = 64 << 20;
    board_.setConfig("maxPendingOutputBytes", "16384");
    startBoard();
    TelnetTestClient::Options slow;
    slow.receiveBuffer = 4096;
    auto sysop = telnetInRoom("Sysop", servertest::SYSOP_PASSWORD, slow);
    auto carol = socketDoor("carol", 2, 1);
    enterRoom(*carol);
    std::string block;
    for (int n = 0; n < 1000; ++n) block += "flood " + std::to_string(n) + "\r";
    EXPECT_LT(carol->typeUntilStalled(block, MOST), MOST) << "the board read on";
    for (int n = 0; n < 12; ++n) {
        const auto heard = sysop->waitFor("carol@Dreamland: flood " + std::to_string(n) + "\n");
        ASSERT_TRUE(heard) << sysop->pendingText();
        EXPECT_EQ(heard->find("carol@Dreamland:"), heard->rfind("carol@Dreamland:")) << *heard;
    }
    sysop->sendLine("still here");
    EXPECT_TRUE(sysop->waitFor("(said to the room)")) << sysop->pendingText();
    EXPECT_FALSE(board_.waitForLog("user carol@Dreamland (", 2s)) << "the flooder was let go";
    EXPECT_EQ(board_.log().find("(output backlog"), std::string::npos) << board_.log();
}

// When the time left runs out, the caller is told and returned.
TEST_F(Call, TimeLeftRunsOut) {
    startBoard();
    // DOOR.SYS gives the seconds left on line 18: 3 seconds, so the notice comes at once.
    std::vector<std::string> lines(52, "0");
    lines[0] = "COM0:";
    lines[3] = "5";
    lines[9] = "Dave Door";
    lines[17] = "3";
    lines[18] = "1";
    lines[19] = "GR";
    lines[35] = "dave";
    const std::string path = dropPath("DOOR.SYS");
    writeDropFile(path, lines);
    auto dave = DoorProcess::onTerminal(doorWords(path, true));
    ASSERT_TRUE(dave->waitFor(MODULE_PROMPT)) << dave->pendingText() << dave->errors();
    EXPECT_TRUE(dave->waitFor("Your time on this call is nearly up")) << dave->pendingText();
    EXPECT_TRUE(dave->waitFor("Your time is up. Returning you to your board.", 10s))
        << dave->pendingText();
    EXPECT_EQ(dave->waitForExit(), 0) << dave->errors();
    EXPECT_TRUE(board_.waitForLog("user dave@door (time up)", 5s)) << board_.log();
}

// The board stopping tells the door caller and ends the door with an error.
TEST_F(Call, BoardStopEndsDoor) {
    startBoard();
    auto bob = stdioDoor("bob", 1);
    enterRoom(*bob);
    EXPECT_EQ(board_.stop(), 0) << board_.log();
    EXPECT_TRUE(bob->waitFor("The board is closing down")) << bob->pendingText();
    EXPECT_TRUE(bob->waitFor("Quizmoot has closed for now. Returning you to your board."));
    EXPECT_EQ(bob->waitForExit(), 1);
    EXPECT_EQ(bob->errors(), "bbshost door: the board is closing down\n");
    EXPECT_NE(board_.log().find("user bob@Dreamland (board shutdown)"), std::string::npos)
        << board_.log();
    expectFilesIntact();
}

// The board vanishing tells the door caller and ends the door with an error.
TEST_F(Call, BoardGoneEndsDoor) {
    startBoard();
    auto bob = stdioDoor("bob", 1);
    enterRoom(*bob);
    ASSERT_EQ(::kill(board_.pid(), SIGKILL), 0);
    EXPECT_TRUE(bob->waitFor("Quizmoot has gone down. Returning you to your board."))
        << bob->pendingText();
    EXPECT_EQ(bob->waitForExit(), 1);
    EXPECT_EQ(bob->errors(),
              "bbshost door: the board closed the connection without ending the call\n");
    EXPECT_EQ(board_.stop(), -1) << "the board was killed";
    expectFilesIntact();
}

// The sysop key comes only from the level setting.
TEST_F(Call, SysopKeyOnlyByLevel) {
    board_.setConfig("doorSysopLevel", "100");
    startBoard();
    struct Case {
        int level;
        const char* seen;
    };
    const Case cases[] = {
        {100, "Quizmoot sysop - your choice: "},
        {99, "The sysop menu is for the sysop only."},
    };
    int node = 1;
    for (const Case& c : cases) {
        auto door = stdioDoor("sam", node++, 1, c.level);
        door->typeLine("S");
        EXPECT_TRUE(door->waitFor(c.seen)) << c.level << ": " << door->pendingText();
    }
}

// The same alias twice gets two names, and the limits of the board hold.
TEST_F(Call, SameAliasTwiceAndLimits) {
    board_.setConfig("channels", "2");
    startBoard();
    auto first = stdioDoor("bob", 1);
    enterRoom(*first);
    auto second = stdioDoor("bob", 2);
    enterRoom(*second);
    EXPECT_TRUE(first->waitFor("bob~2@Dreamland has joined the room")) << first->pendingText();
    // Both channels are taken: a third door caller hears that the lines are busy.
    const std::string path = dropPath("third.sys");
    writeDropFile(path, door32Lines(0, 0, "Dreamland", "carol", 30, 1, 3));
    auto third = DoorProcess::onTerminal(doorWords(path, true));
    EXPECT_TRUE(third->waitFor("All lines are busy")) << third->pendingText();
    EXPECT_EQ(third->waitForExit(), 5);
    EXPECT_EQ(third->errors(), "bbshost door: the board refused the call: all lines busy\n");
}

// The door socket's group is the doors' credential: a board running as another user in the
// Quizmoot board's group may call once the directory lets the group pass, one outside it may
// not; letting the group pass draws no warning, since every file stays the owner's alone.
TEST_F(Call, GroupIsTheCredential) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to run the door as other users";
    constexpr uid_t NOBODY = 65534;
    if (std::string why; bbshostFor({NOBODY, NOBODY}, why).empty()) GTEST_SKIP() << why;
    const std::filesystem::path directory = board_.directory();
    for (const std::filesystem::path& folder : {directory.parent_path(), directory}) {
        std::filesystem::permissions(folder, std::filesystem::perms::group_exec,
                                     std::filesystem::perm_options::add);
    }
    std::filesystem::permissions(
        files_.root(), std::filesystem::perms::group_exec | std::filesystem::perms::others_exec,
        std::filesystem::perm_options::add);
    const std::string path = dropPath("DOOR32.SYS");
    writeDropFile(path, door32Lines(0, 0, "Elsewhere", "ed", 30, 1, 1));
    std::filesystem::permissions(
        path, std::filesystem::perms::group_read | std::filesystem::perms::others_read,
        std::filesystem::perm_options::add);
    startBoard();
    EXPECT_EQ(board_.log().find("other users of this machine"), std::string::npos) << board_.log();

    const gid_t boardGroup = ::getegid();
    auto member =
        DoorProcess::onTerminal(doorWords(path, true), DoorProcess::RunAs{NOBODY, boardGroup});
    EXPECT_TRUE(member->waitFor(MODULE_PROMPT)) << member->pendingText() << member->errors();
    EXPECT_TRUE(board_.waitForLog("from door:Elsewhere/1", 5s)) << board_.log();
    EXPECT_NE(board_.log().find("uid 65534"), std::string::npos) << "the kernel names the door";

    auto outsider =
        DoorProcess::onTerminal(doorWords(path, true), DoorProcess::RunAs{NOBODY, NOBODY});
    EXPECT_EQ(outsider->waitForExit(), 5);
    EXPECT_EQ(outsider->errors(), "bbshost door: cannot enter the data directory " +
                                      directory.string() +
                                      ": Permission denied (run the door as the board's user or "
                                      "a member of its group)\n");
}

// Whatever connects to the door socket must speak the door's protocol first.
// A bad hello is refused and logged.
TEST_F(Call, BadHelloRefused) {
    startBoard();
    const int fd = connectDoorSocket();
    ASSERT_GE(fd, 0);
    const std::string hello = "QUIZMOOT-DOOR 1\nalias=mallory\n";
    std::string frame = "H";
    frame += static_cast<char>(0);
    frame += static_cast<char>(hello.size());
    frame += hello;
    ASSERT_EQ(::write(fd, frame.data(), frame.size()), static_cast<ssize_t>(frame.size()));
    const std::string reply = readToEnd(fd);
    ::close(fd);
    EXPECT_NE(reply.find("Sorry, Quizmoot cannot take this call."), std::string::npos) << reply;
    EXPECT_NE(reply.find("E" + std::string(1, '\0')), std::string::npos) << "an End frame";
    EXPECT_NE(reply.find("2hello: board is missing"), std::string::npos) << reply;
    EXPECT_TRUE(board_.waitForLog("refused door pid", 5s)) << board_.log();
    EXPECT_NE(board_.log().find("hello: board is missing"), std::string::npos);
}

// A connection that sends no hello is refused after the board's short wait.
TEST_F(Call, NoHelloRefused) {
    startBoard();
    const int fd = connectDoorSocket();
    ASSERT_GE(fd, 0);
    const std::string reply = readToEnd(fd);
    ::close(fd);
    EXPECT_NE(reply.find("Sorry, Quizmoot cannot take this call."), std::string::npos) << reply;
    EXPECT_NE(reply.find("2no hello from the door in time"), std::string::npos) << reply;
    EXPECT_TRUE(board_.waitForLog("no hello from the door in time", 5s)) << board_.log();
}

// Connections that send no hello hold at most DOOR_CONNECTIONS_WITHOUT_CHANNEL descriptors of
// the board, the further ones wait in the socket's backlog; telnet callers are served all the
// while, the limit is logged once, not per connection, and a door that calls behind the silent
// ones is served as they go.
TEST_F(Call, SilentConnectionsCapped) {
    constexpr int LIMIT = server::DOOR_CONNECTIONS_WITHOUT_CHANNEL;
    constexpr int BEYOND = 32;
    startBoard();
    const int before = openDescriptors(board_.pid());
    std::vector<int> silent;
    for (int i = 0; i < LIMIT + BEYOND; ++i) {
        const int fd = connectDoorSocket(false);
        if (fd >= 0) silent.push_back(fd);
    }
    EXPECT_EQ(silent.size(), static_cast<size_t>(LIMIT + BEYOND)) << "the backlog holds them";
    ASSERT_TRUE(board_.waitForLog("door socket: at its limit of " + std::to_string(LIMIT), 10s))
        << board_.log();
    constexpr int SLACK = 8;  // descriptors the board may open meanwhile for other work
    EXPECT_LE(openDescriptors(board_.pid()), before + LIMIT + SLACK) << "the rest are not taken";

    TelnetTestClient telnet(board_.port());
    EXPECT_TRUE(telnet.waitFor("User-ID (or NEW): ")) << telnet.pendingText();
    const std::string path = dropPath("late.sys");
    writeDropFile(path, door32Lines(0, 0, "Dreamland", "late", 30, 1, 1));
    auto late = DoorProcess::onTerminal(doorWords(path, true));
    for (const int fd : silent) ::close(fd);
    EXPECT_TRUE(late->waitFor(MODULE_PROMPT, 30s)) << late->pendingText() << late->errors();

    const std::string log = board_.log();
    EXPECT_GE(timesIn(log, "door socket: at its limit"), 1);
    EXPECT_LE(timesIn(log, "door socket: at its limit"), 2)
        << "logged once (twice across a minute)";
    EXPECT_LE(timesIn(log, "refused door pid"), server::CallLog::SHOWN_PER_MINUTE * 2) << log;
}

}  // namespace
}  // namespace doortest
