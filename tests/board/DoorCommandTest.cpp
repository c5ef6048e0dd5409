// `bbshost door` when it cannot play: bad arguments, a faulty drop file, no board, a stale or
// forbidden door socket, no time left. Each ends with its exit status and its message, and the
// caller is told in one line wherever the door has a line to tell.
#include "DoorProcess.h"
#include "board/DataDirectory.h"
#include "board/door/DoorProtocol.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>

namespace doortest {
namespace {

using namespace std::chrono_literals;

constexpr const char* TOLD_NOT_AVAILABLE =
    "Sorry, Quizmoot cannot be started right now. Returning you to your board.";
constexpr const char* TOLD_NOT_RUNNING =
    "Sorry, Quizmoot is not running right now. Please try again later.";

enum class Directory { Missing, Empty, StaleSocket };

// Leaves a socket file behind that nobody listens on, as a board killed with SIGKILL does.
void leaveStaleSocket(const std::string& directory) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = directory + "/" + server::DOOR_SOCKET_NAME;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
}

struct Case {
    const char* what;
    std::vector<std::string> dropFile;  // empty: no drop file at all
    Directory directory;
    bool onSocket;  // the caller's line is a socket the drop file names, else --stdio on a pty
    int status;
    std::string error;  // the door's message on standard error, after "bbshost door: "
    const char* told;   // what the caller sees, or null for nothing
};

class Command : public testing::Test {
protected:
    std::string directory() const { return folder_.path("board").string(); }
    std::string dropPath() const { return folder_.path("DOOR32.SYS").string(); }

    // Runs one case and checks status, message and the caller's line.
    void run(const Case& c) {
        SCOPED_TRACE(c.what);
        std::error_code ignored;
        std::filesystem::remove_all(directory(), ignored);
        std::filesystem::remove(dropPath(), ignored);
        if (c.directory != Directory::Missing) std::filesystem::create_directory(directory());
        if (c.directory == Directory::StaleSocket) leaveStaleSocket(directory());
        SocketLine line = makeSocketLine();
        std::vector<std::string> lines = c.dropFile;
        if (lines.size() > 1 && lines[1] == "HANDLE") {
            lines[1] = std::to_string(line.doorEnd);
        }
        if (!lines.empty()) writeDropFile(dropPath(), lines);
        std::vector<std::string> words = {"door", directory(), "--dropfile", dropPath()};
        if (!c.onSocket) words.push_back("--stdio");
        auto door =
            c.onSocket ? DoorProcess::onSocket(words, line) : DoorProcess::onTerminal(words);
        if (!c.onSocket) {
            ::close(line.callerEnd);
            ::close(line.doorEnd);
        }
        ASSERT_TRUE(door->started());
        if (c.told) {
            EXPECT_TRUE(door->waitFor(c.told)) << door->pendingText();
        }
        EXPECT_EQ(door->waitForExit(), c.status) << door->errors();
        EXPECT_EQ(door->errors(), "bbshost door: " + c.error + "\n");
        if (!c.told) {
            door->drain(100ms);
            EXPECT_EQ(door->rawBytes(), "") << "no line to tell";
        }
    }

    testsupport::TempFolder folder_{"qz-door-command"};
};

// Each failure ends with its status message and line for the caller.
TEST_F(Command, FailuresEndWithStatus) {
    const std::string dir = directory();
    const std::string drop = dropPath();
    const auto good = door32Lines(2, 0, "Dreamland", "bob", 30, 1, 2);
    auto stdioGood = good;
    stdioGood[0] = "0";
    auto withHandle = good;
    withHandle[1] = "HANDLE";
    auto badMinutes = stdioGood;
    badMinutes[8] = "lots";
    auto closedHandle = good;
    closedHandle[1] = "250";
    const Case cases[] = {
        {"no drop file",
         {},
         Directory::Empty,
         false,
         3,
         drop + ": cannot read the drop file: No such file or directory",
         TOLD_NOT_AVAILABLE},
        {"a malformed drop file", badMinutes, Directory::Empty, false, 3,
         drop + ": line 9: the minutes left must be a whole number from 0 to 65535, not \"lots\"",
         TOLD_NOT_AVAILABLE},
        {"a handle that is no open descriptor", closedHandle, Directory::Empty, true, 3,
         drop + ": line 2: handle 250 is no open descriptor", nullptr},
        {"no data directory", stdioGood, Directory::Missing, false, 4,
         "cannot enter the data directory " + dir + ": No such file or directory",
         TOLD_NOT_RUNNING},
        {"no board", stdioGood, Directory::Empty, false, 4,
         "the board of " + dir + " is not running (there is no " + dir + "/door.sock)",
         TOLD_NOT_RUNNING},
        {"no board, told on the caller's socket", withHandle, Directory::Empty, true, 4,
         "the board of " + dir + " is not running (there is no " + dir + "/door.sock)",
         TOLD_NOT_RUNNING},
        {"a socket left by a board that died", stdioGood, Directory::StaleSocket, false, 4,
         "the board of " + dir + " is not running (" + dir +
             "/door.sock is left from an earlier run)",
         TOLD_NOT_RUNNING},
    };
    for (const Case& c : cases) run(c);
}

TEST_F(Command, BadArgumentsShowUsage) {
    const std::vector<std::vector<std::string>> cases = {
        {"door"},
        {"door", directory()},
        {"door", directory(), "--dropfile"},
        {"door", directory(), "--dropfile", dropPath(), "--stdio=yes"},
        {"door", directory(), "--dropfile", dropPath(), "--charset", "latin1"},
        {"door", directory(), "--dropfile", dropPath(), "--board", "bad\x1b[2Jname"},
        {"door", directory(), "other", "--dropfile", dropPath()},
    };
    for (const auto& words : cases) {
        auto door = DoorProcess::onTerminal(words);
        EXPECT_EQ(door->waitForExit(), 2) << words.back();
        EXPECT_NE(door->errors().find("usage:\n  bbshost door DIR --dropfile FILE"),
                  std::string::npos)
            << door->errors();
    }
}

// No time left is said and the door returns at once.
TEST_F(Command, NoTimeLeftReturnsAtOnce) {
    std::filesystem::create_directory(directory());
    auto lines = door32Lines(0, 0, "Dreamland", "bob", 0, 1, 2);
    writeDropFile(dropPath(), lines);
    auto door = DoorProcess::onTerminal({"door", directory(), "--dropfile", dropPath(), "--stdio"});
    EXPECT_TRUE(door->waitFor("You have no time left for Quizmoot on this call."));
    EXPECT_EQ(door->waitForExit(), 0);
    EXPECT_EQ(door->errors(), "");
}

// The socket's permissions are the door's credential: a user outside the board's user and group
// is refused by the system. Root passes every permission, so the door runs as nobody here (from
// a copy of the program that nobody can reach, wherever the build lies).
TEST_F(Command, ForbiddenSocketRefused) {
    const bool root = ::geteuid() == 0;
    std::string why;
    const std::string program = root ? bbshostFor({65534, 65534}, why) : BBSHOST_PATH;
    if (program.empty()) GTEST_SKIP() << why;
    std::filesystem::create_directory(directory());
    leaveStaleSocket(directory());
    const std::string socketPath = directory() + "/door.sock";
    ASSERT_EQ(::chmod(socketPath.c_str(), 0660), 0);
    ASSERT_EQ(::chmod(folder_.root().c_str(), 0755), 0);
    ASSERT_EQ(::chmod(directory().c_str(), 0755), 0);
    writeDropFile(dropPath(), door32Lines(0, 0, "Dreamland", "bob", 30, 1, 2));
    ASSERT_EQ(::chmod(dropPath().c_str(), 0644), 0);
    if (!root) {
        ASSERT_EQ(::chmod(socketPath.c_str(), 0), 0);
    }
    const std::string command =
        std::string(root ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "") + program +
        " door " + directory() + " --dropfile " + dropPath() + " --stdio </dev/null 2>" +
        folder_.path("err").string() + " >" + folder_.path("out").string();
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 5);
    std::ifstream err(folder_.path("err"));
    std::string message((std::istreambuf_iterator<char>(err)), {});
    EXPECT_EQ(message, "bbshost door: " + socketPath +
                           " refused the door: Permission denied (run the door as the board's "
                           "user or a member of its group)\n");
    std::ifstream out(folder_.path("out"));
    std::string told((std::istreambuf_iterator<char>(out)), {});
    EXPECT_EQ(told, std::string("\r\n") + TOLD_NOT_AVAILABLE + "\r\n");
}

}  // namespace
}  // namespace doortest
