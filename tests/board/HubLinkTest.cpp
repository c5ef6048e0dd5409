// A linked board's doors calling a hub over SSH, end to end: the hub is the real board of one
// data directory, the calling board's key lives in another (made by `bbshost door-key`), and
// the real `bbshost door --hub` runs on a pseudo-terminal as the calling board starts it. A
// remote caller and a telnet caller share a room and the remote caller scores as ALIAS@BOARD;
// links the hub must not take, a changed host key, a full node limit and a hub that goes down
// end as docs/door.md says.
#include "BoardProcess.h"
#include "DoorProcess.h"
#include "TelnetTestClient.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace doortest {
namespace {

using namespace std::chrono_literals;
using servertest::BoardProcess;
using servertest::TelnetTestClient;

constexpr const char* MODULE_PROMPT = "Quizmoot - your choice: ";
constexpr const char* NOT_AVAILABLE = "Sorry, Quizmoot cannot be started right now.";

std::string readFile(const std::string& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

mode_t modeOf(const std::string& path) {
    struct stat status {};
    ::stat(path.c_str(), &status);
    return status.st_mode & 0777;
}

// What a command prints (standard output and error) and its exit status.
struct CommandResult {
    int status = -1;
    std::string output;
};

CommandResult runCommand(const std::string& command) {
    CommandResult result;
    FILE* pipe = ::popen(("{ " + command + "; } 2>&1 </dev/null").c_str(), "r");
    if (pipe == nullptr) return result;
    char buffer[512];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        result.output.append(buffer, n);
    const int status = ::pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

class Hub : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(hub_.ok()) << hub_.log();
        ASSERT_TRUE(calling_.ok()) << calling_.log();
        hub_.setOption("TICKSECS", "5");
        dreamlandKey_ = makeKey("dreamland");
    }

    void TearDown() override {
        if (hub_.running()) {
            EXPECT_EQ(hub_.stop(), 0) << hub_.log();
        }
    }

    // A door key in the calling board's data directory, made as its sysop makes one.
    std::string makeKey(const std::string& name) {
        const std::string path = calling_.directory() + "/" + name + ".key";
        EXPECT_EQ(runCommand(std::string(BBSHOST_PATH) + " door-key " + path).status, 0);
        return path;
    }

    void registerBoard(const std::string& name, const std::string& key, int nodes = 4) {
        ASSERT_EQ(hub_.runTool("board add " + hub_.directory() + " " + name + " --key " + key +
                               ".pub --nodes " + std::to_string(nodes)),
                  0)
            << hub_.log();
    }

    void startHub() { ASSERT_TRUE(hub_.start()) << hub_.log(); }

    std::string hubAddress() const { return "127.0.0.1:" + std::to_string(hub_.sshPort()); }

    // `bbshost door --hub` for `alias` of a board whose drop files say "Dreamland", with the
    // key `key` and any further words.
    std::unique_ptr<DoorProcess> hubDoor(const std::string& alias, int node, const std::string& key,
                                         const std::vector<std::string>& more = {}) {
        const std::string path = files_.path(alias + std::to_string(node) + ".sys").string();
        writeDropFile(path, door32Lines(0, 0, "Dreamland", alias, 30, 1, node));
        std::vector<std::string> words = {"door", "--hub",      hubAddress(), "--identity",
                                          key,    "--dropfile", path,         "--stdio"};
        words.insert(words.end(), more.begin(), more.end());
        return DoorProcess::onTerminal(words);
    }

    std::unique_ptr<DoorProcess> doorAtMenu(const std::string& alias, int node) {
        auto door = hubDoor(alias, node, dreamlandKey_);
        EXPECT_TRUE(door->waitFor(MODULE_PROMPT)) << door->pendingText() << door->errors();
        return door;
    }

    std::unique_ptr<TelnetTestClient> sysopInRoom() {
        auto client = std::make_unique<TelnetTestClient>(hub_.port());
        EXPECT_TRUE(client->enterRoom("Sysop", servertest::SYSOP_PASSWORD))
            << client->pendingText();
        return client;
    }

    // The hub's /api/board, as the board page asks for it.
    std::string boardJson() {
        const int port = hub_.webPort();
        return runCommand(
                   "printf 'GET /api/board HTTP/1.1\\r\\nHost: 127.0.0.1:" + std::to_string(port) +
                   "\\r\\nConnection: close\\r\\n\\r\\n' | nc -q 5 127.0.0.1 " +
                   std::to_string(port))
            .output;
    }

    std::string boardList() {
        return runCommand(std::string(BBSHOST_PATH) + " board list " + hub_.directory()).output;
    }

    BoardProcess hub_;
    BoardProcess calling_;  // the calling board's data directory; it does not run
    testsupport::TempFolder files_{"qz-hub-links"};
    std::string dreamlandKey_;
};

// A remote door caller and a telnet caller of the hub play one room; the remote caller scores
// as alias@board, and the board's node shows in use while it is on.
TEST_F(Hub, RemoteAndTelnetInARoom) {
    registerBoard("Dreamland", dreamlandKey_, 2);
    startHub();
    auto sysop = sysopInRoom();
    auto bob = doorAtMenu("bob", 1);
    EXPECT_TRUE(
        hub_.waitForLog("user bob@Dreamland from 127.0.0.1 (bob of linked board Dreamland", 5s))
        << hub_.log();
    bob->typeLine("0");
    ASSERT_TRUE(bob->waitFor("You are in room 0")) << bob->pendingText();
    EXPECT_TRUE(sysop->waitFor("bob@Dreamland has joined the room")) << sysop->pendingText();
    bob->typeLine("hello from afar");
    EXPECT_TRUE(sysop->waitFor("bob@Dreamland: hello from afar")) << sysop->pendingText();
    sysop->sendLine("hello back");
    EXPECT_TRUE(bob->waitFor("Sysop: hello back")) << bob->pendingText();
    EXPECT_NE(boardList().find("Dreamland     1/2"), std::string::npos) << boardList();
    const std::string network = boardJson();
    EXPECT_NE(network.find("\"network\""), std::string::npos) << network;
    EXPECT_TRUE(
        std::regex_search(network, std::regex("\"callers\" : 1,\\s*\"name\" : \"Dreamland\"")))
        << network;

    ASSERT_TRUE(bob->waitFor(">>> Question #", 12s)) << bob->pendingText();
    sysop->sendLine("cheat");
    ASSERT_TRUE(sysop->waitFor("the answer is: "));
    const auto answerLine = sysop->waitFor("\n");
    ASSERT_TRUE(answerLine);
    bob->typeLine(answerLine->substr(0, answerLine->size() - 1));
    EXPECT_TRUE(bob->waitFor("Right!  You win")) << bob->pendingText();
    EXPECT_TRUE(sysop->waitFor("bob@Dreamland got it!")) << sysop->pendingText();

    bob->typeLine("x");
    ASSERT_TRUE(bob->waitFor(MODULE_PROMPT));
    bob->typeLine("X");
    EXPECT_TRUE(bob->waitFor("Returning you to your board")) << bob->pendingText();
    EXPECT_EQ(bob->waitForExit(), 0) << bob->errors();
    EXPECT_TRUE(hub_.waitForLog("user bob@Dreamland (left the game)", 5s)) << hub_.log();
    EXPECT_NE(boardList().find("Dreamland     0/2"), std::string::npos) << boardList();

    // The calling board's key and the pinned host key are its owner's alone; the pin is the
    // hub's own fingerprint.
    EXPECT_EQ(modeOf(dreamlandKey_), 0600u);
    const std::string pinPath = dreamlandKey_ + ".known_hubs";
    EXPECT_EQ(modeOf(pinPath), 0600u);
    const std::string fingerprint =
        runCommand(std::string(BBSHOST_PATH) + " ssh-fingerprint " + hub_.directory()).output;
    const std::string pin = readFile(pinPath);
    EXPECT_EQ(pin.rfind(hubAddress() + " SHA256:", 0), 0u) << pin;
    EXPECT_NE(fingerprint.find(pin.substr(pin.find(' ') + 1, 50)), std::string::npos)
        << pin << fingerprint;
}

// Links the hub does not take, and a hub whose host key is not the pinned one: the caller is
// told in one line, the door ends with status 5 and says why; the hub logs why it refused.
TEST_F(Hub, LinksRefused) {
    const std::string strangerKey = makeKey("stranger");
    const std::string elsewhereKey = makeKey("elsewhere");
    registerBoard("Dreamland", dreamlandKey_);
    registerBoard("Elsewhere", elsewhereKey);
    startHub();
    struct Case {
        const char* name;
        std::string key;
        std::vector<std::string> more;
        const char* doorSays;  // on standard error
        const char* hubLogs;   // empty: the door gives up before it logs in
    };
    const Case cases[] = {
        {"unregistered key",
         strangerKey,
         {},
         "refused the key",
         "door link of board Dreamland refused from 127.0.0.1: its key SHA256:"},
        {"another board's name",
         dreamlandKey_,
         {"--board", "Elsewhere"},
         "refused the key",
         "door link of board Elsewhere refused from 127.0.0.1: its key is registered for the "
         "board Dreamland"},
        {"changed host key",
         dreamlandKey_,
         {"--hub-fingerprint", "SHA256:AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"},
         "has changed: it showed SHA256:",
         ""},
    };
    for (const Case& refused : cases) {
        SCOPED_TRACE(refused.name);
        auto door = hubDoor("eve", 1, refused.key, refused.more);
        EXPECT_TRUE(door->waitFor(NOT_AVAILABLE)) << door->pendingText() << door->errors();
        EXPECT_EQ(door->waitForExit(), 5) << door->errors();
        EXPECT_NE(door->errors().find(refused.doorSays), std::string::npos) << door->errors();
        if (*refused.hubLogs) {
            EXPECT_TRUE(hub_.waitForLog(refused.hubLogs, 5s)) << hub_.log();
        }
    }
    EXPECT_EQ(hub_.log().find("logon channel"), std::string::npos) << hub_.log();

    // A pinned key that changes later is refused as well: the pin file says the old one.
    const std::string pinPath = dreamlandKey_ + ".known_hubs";
    {
        std::ofstream pin(pinPath, std::ios::trunc);
        pin << hubAddress() << " SHA256:ThisIsNotTheHubsKeyThisIsNotTheHubsKey000000\n";
    }
    auto door = hubDoor("eve", 1, dreamlandKey_);
    EXPECT_TRUE(door->waitFor(NOT_AVAILABLE)) << door->pendingText();
    EXPECT_EQ(door->waitForExit(), 5);
    EXPECT_NE(door->errors().find("is pinned in " + pinPath), std::string::npos) << door->errors();
}

// A linked board's key logs in only as a door: no shell, no command, no board menu.
TEST_F(Hub, LinkIsOnlyADoor) {
    registerBoard("Dreamland", dreamlandKey_);
    startHub();
    const std::string ssh =
        "ssh -F /dev/null -o BatchMode=yes -o StrictHostKeyChecking=no "
        "-o UserKnownHostsFile=/dev/null -o IdentitiesOnly=yes -i " +
        dreamlandKey_ + " -p " + std::to_string(hub_.sshPort()) + " door:Dreamland@127.0.0.1";
    const CommandResult shell = runCommand(ssh + " -T");
    EXPECT_NE(shell.status, 0) << shell.output;
    EXPECT_NE(shell.output.find("shell request failed"), std::string::npos) << shell.output;
    const CommandResult command = runCommand(ssh + " -T menu");
    EXPECT_NE(command.status, 0) << command.output;
    EXPECT_NE(command.output.find("exec request failed"), std::string::npos) << command.output;
    EXPECT_EQ(hub_.log().find("logon channel"), std::string::npos) << hub_.log();
}

// A board's callers take at most its nodes; the next is told its board's lines are busy, and a
// node given back is taken again.
TEST_F(Hub, NodeLimit) {
    registerBoard("Dreamland", dreamlandKey_, 1);
    startHub();
    auto bob = doorAtMenu("bob", 1);
    auto carol = hubDoor("carol", 2, dreamlandKey_);
    EXPECT_TRUE(carol->waitFor("All of your board's lines to Quizmoot are busy"))
        << carol->pendingText() << carol->errors();
    EXPECT_EQ(carol->waitForExit(), 5) << carol->errors();
    EXPECT_NE(carol->errors().find("the board refused the call"), std::string::npos)
        << carol->errors();
    EXPECT_TRUE(hub_.waitForLog("door link of board Dreamland refused from 127.0.0.1", 5s))
        << hub_.log();
    EXPECT_NE(hub_.log().find("all 1 nodes of the board in use"), std::string::npos) << hub_.log();

    bob->typeLine("X");
    EXPECT_EQ(bob->waitForExit(), 0) << bob->errors();
    auto again = doorAtMenu("carol", 2);
    EXPECT_TRUE(hub_.waitForLog("user carol@Dreamland from", 5s)) << hub_.log();
}

// A hub with all its lines taken turns a link away before the login, as any SSH caller: the
// door says it was refused (status 5), not that the hub is down.
TEST_F(Hub, HubLinesBusy) {
    registerBoard("Dreamland", dreamlandKey_);
    hub_.setConfig("channels", "1");
    startHub();
    auto bob = doorAtMenu("bob", 1);
    auto carol = hubDoor("carol", 2, dreamlandKey_);
    EXPECT_EQ(carol->waitForExit(), 5) << carol->errors();
    EXPECT_NE(carol->errors().find("turned the call away before the login"), std::string::npos)
        << carol->errors();
    EXPECT_TRUE(hub_.waitForLog("over SSH: all lines busy", 5s)) << hub_.log();
}

// The hub stopped (SIGTERM) or gone (SIGKILL) during a call: the caller is told, status 1.
TEST_F(Hub, HubGoesDownMidCall) {
    registerBoard("Dreamland", dreamlandKey_);
    struct Case {
        int signal;
        const char* tell;
    };
    for (const Case& down : {Case{SIGTERM, "Quizmoot has closed for now."},
                             Case{SIGKILL, "Quizmoot has gone down."}}) {
        SCOPED_TRACE(down.signal);
        startHub();
        auto bob = doorAtMenu("bob", 1);
        if (down.signal == SIGTERM) {
            EXPECT_EQ(hub_.stop(), 0) << hub_.log();
        } else {
            ::kill(hub_.pid(), SIGKILL);
            hub_.stop();
        }
        EXPECT_TRUE(bob->waitFor(down.tell)) << bob->pendingText();
        EXPECT_EQ(bob->waitForExit(), 1) << bob->errors();
    }
}

}  // namespace
}  // namespace doortest
