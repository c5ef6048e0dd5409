// Runs the real bbshost door for the tests: forkpty for a stdio door, fork with an inherited
// socket for a socket door; poll() bounds every wait.
#include "DoorProcess.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WriteUntilStalled.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pty.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace doortest {
namespace {

// The words as execv's arguments; `program` must outlive them.
std::vector<char*> argumentsOf(const std::string& program, const std::vector<std::string>& words) {
    // execv takes non-const pointers but does not change the strings, so the casts add no copies.
    // The entries point into `program` and `words`, and the closing null ends the list: two words
    // give four entries.
    std::vector<char*> arguments{const_cast<char*>(program.c_str())};
    for (const std::string& word : words) arguments.push_back(const_cast<char*>(word.c_str()));
    arguments.push_back(nullptr);
    return arguments;
}

// The calling (child) process takes on the user and group of `as`, with no other groups.
bool becomeUser(const DoorProcess::RunAs& as) {
    // The order matters: once the user ID is given up, the process may no longer change its
    // groups, so the user goes last. Setting the real, effective and saved IDs together leaves no
    // way back to the old user. The first step that fails stops the chain and gives false.
    return setgroups(0, nullptr) == 0 && setresgid(as.gid, as.gid, as.gid) == 0 &&
           setresuid(as.uid, as.uid, as.uid) == 0;
}

// Called in the child between fork and exec, so only the child's standard error moves. The spare
// descriptor is closed unless open() itself returned 2, where closing it would lose the
// redirection.
void sendErrorsTo(const std::string& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(fd, 2);
    if (fd != 2) close(fd);
}

// Each call makes its own folder, so doors running side by side do not share a file. Whoever asked
// for the path removes the parent folder, not just the file.
std::string newErrorsPath() {
    return testsupport::makeTempFolder("qz-door-errors") + "/stderr";
}

// A file that cannot be opened reads as an empty string, so a child that failed before writing
// simply has nothing to say.
std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Empty when `as` can run `program --help`; else what went wrong, with what it said.
std::string runFails(const std::string& program, const DoorProcess::RunAs& as) {
    const std::string errors = newErrorsPath();
    const pid_t pid = fork();
    if (pid == 0) {
        const int nothing = ::open("/dev/null", O_RDWR);
        dup2(nothing, 0);
        dup2(nothing, 1);
        // Opened before the user changes: the descriptor stays usable afterwards, while the new
        // user might not be able to open this 0600 file.
        sendErrorsTo(errors);
        if (!becomeUser(as)) _exit(126);
        execl(program.c_str(), program.c_str(), "--help", static_cast<char*>(nullptr));
        // Reached only when execl fails. _exit skips the exit handlers and stream buffers the
        // child copied from the test program; 126 means the user change failed, 127 that the
        // program did not start.
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    const std::string said = readAll(errors);
    std::error_code ignored;
    std::filesystem::remove_all(std::filesystem::path(errors).parent_path(), ignored);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return "";
    // A child ended by a signal has no exit status and shows as -1. A program that could not be
    // started gives "exit status 127", with no colon when standard error was empty.
    return "exit status " + std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) +
           (said.empty() ? "" : ": " + said);
}

// The files of the build that `bbshost door` needs beside it.
constexpr const char* PROGRAM_FILES[] = {"bbshost", "libbbshost.so"};

// A new temporary folder that every user may enter and read, holding a copy of them; made once
// for the test program, as doors started from the copy may still run.
const std::filesystem::path& stagedProgramFolder() {
    namespace fs = std::filesystem;
    // The folder must be declared before `copied`, whose initializer writes into it. Both are
    // function statics, so later calls skip the copying and return the same folder.
    static const testsupport::TempFolder staged("qz-door-program");
    static const bool copied = [] {
        // Mode 0755: others may read and run the files and enter the folder, but only the owner
        // may write.
        const fs::perms open = fs::perms::owner_all | fs::perms::group_read |
                               fs::perms::group_exec | fs::perms::others_read |
                               fs::perms::others_exec;
        const fs::path built = fs::path(BBSHOST_PATH).parent_path();
        for (const char* name : PROGRAM_FILES) {
            fs::copy_file(built / name, staged.path(name));
            fs::permissions(staged.path(name), open);
        }
        fs::permissions(staged.root(), open);
        return true;
    }();
    (void)copied;
    return staged.root();
}

}  // namespace

SocketLine makeSocketLine() {
    // Both ends close on exec by default, so the caller's end does not leak into the door;
    // onSocket lifts that for the door's end alone. If socketpair fails, both stay -1.
    int ends[2] = {-1, -1};
    ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends);
    return {ends[0], ends[1]};
}

std::unique_ptr<DoorProcess> DoorProcess::onTerminal(const std::vector<std::string>& words,
                                                     std::optional<RunAs> as) {
    std::string why;
    // bbshostFor gives an empty path when `as` cannot run the copy. The fork still happens then,
    // execv fails, and the door ends with status 127.
    const std::string program = as ? bbshostFor(*as, why) : std::string(BBSHOST_PATH);
    return programOnTerminal(program, words, as);
}

std::unique_ptr<DoorProcess> DoorProcess::programOnTerminal(const std::string& program,
                                                            const std::vector<std::string>& words,
                                                            std::optional<RunAs> as) {
    std::unique_ptr<DoorProcess> door(new DoorProcess);
    door->errorsPath_ = newErrorsPath();
    const std::vector<char*> arguments = argumentsOf(program, words);
    winsize size{};
    size.ws_col = 80;
    size.ws_row = 24;
    // forkpty makes the new terminal the child's standard input, output and error; the child then
    // moves error to the file, so messages do not mix with the caller's screen. On failure pid_ is
    // -1 and started() is false.
    door->pid_ = forkpty(&door->callerFd_, nullptr, nullptr, &size);
    if (door->pid_ == 0) {
        sendErrorsTo(door->errorsPath_);
        if (as && !becomeUser(*as)) _exit(126);
        execv(arguments[0], arguments.data());
        _exit(127);
    }
    return door;
}

// Takes over both ends of `line`: the door's end is closed here after the fork, and the caller's
// end belongs to the returned object, so a test must not close either.
std::unique_ptr<DoorProcess> DoorProcess::onSocket(const std::vector<std::string>& words,
                                                   SocketLine line) {
    std::unique_ptr<DoorProcess> door(new DoorProcess);
    door->errorsPath_ = newErrorsPath();
    static const std::string program = BBSHOST_PATH;
    const std::vector<char*> arguments = argumentsOf(program, words);
    door->pid_ = fork();
    if (door->pid_ == 0) {
        const int nothing = ::open("/dev/null", O_RDWR);
        dup2(nothing, 0);
        dup2(nothing, 1);
        sendErrorsTo(door->errorsPath_);
        fcntl(line.doorEnd, F_SETFD, 0);  // inherited across exec, as a calling board does
        execv(arguments[0], arguments.data());
        _exit(127);
    }
    ::close(line.doorEnd);
    // With this process's copy of the door's end closed, the door's exit shows up here as end of
    // stream instead of silence.
    door->callerFd_ = line.callerEnd;
    return door;
}

DoorProcess::~DoorProcess() {
    // exitStatus_ is set only after waitForExit has reaped the child. Without that check, the kill
    // could hit an unrelated process that was given the same number since.
    if (pid_ > 0 && !exitStatus_) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (callerFd_ >= 0) ::close(callerFd_);
    std::error_code ignored;
    std::filesystem::remove_all(std::filesystem::path(errorsPath_).parent_path(), ignored);
}

// write() may take only part of the bytes, so the rest is sent in further rounds. An interrupted
// call is repeated; any other error drops what is left, which also covers typing after hangUp().
void DoorProcess::type(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(callerFd_, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        bytes.remove_prefix(static_cast<size_t>(n));
    }
}

std::size_t DoorProcess::typeUntilStalled(std::string_view bytes, std::size_t most) {
    return callerFd_ >= 0 ? testsupport::writeUntilStalled(callerFd_, bytes, most) : 0;
}

// Marking the line closed matters as much as closing it: poll() ignores a descriptor of -1 and
// would sit out its whole timeout. Text already on the screen can still be taken.
void DoorProcess::hangUp() {
    if (callerFd_ >= 0) ::close(callerFd_);
    callerFd_ = -1;
    lineClosed_ = true;
}

// False means either that nothing came in time or that the line is gone; callers tell the two
// apart by lineClosed_.
bool DoorProcess::readSome(std::chrono::milliseconds timeout) {
    if (lineClosed_) return false;
    pollfd poller{callerFd_, POLLIN, 0};
    if (::poll(&poller, 1, static_cast<int>(timeout.count())) <= 0) return false;
    char buffer[8192];
    const ssize_t n = ::read(callerFd_, buffer, sizeof buffer);
    if (n <= 0) {
        lineClosed_ = true;  // the door is gone (EIO on a pty, 0 on a socket)
        return false;
    }
    raw_.append(buffer, static_cast<size_t>(n));
    screen_.add({buffer, static_cast<size_t>(n)});
    return true;
}

std::optional<std::string> DoorProcess::waitFor(std::string_view text,
                                                std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        // The screen is searched before the deadline and the line are checked, so text that
        // arrived with the last read is still found after the door has gone, even with a timeout
        // of zero.
        if (auto upTo = screen_.take(text)) return upTo;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || lineClosed_) return std::nullopt;
        readSome(left);
    }
}

void DoorProcess::drain(std::chrono::milliseconds period) {
    const auto deadline = std::chrono::steady_clock::now() + period;
    while (std::chrono::steady_clock::now() < deadline) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        // A quiet spell alone does not end the loop, as more may come within the period; only a
        // closed line does.
        if (!readSome(left) && lineClosed_) return;
    }
}

std::optional<int> DoorProcess::waitForExit(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // A child can be reaped only once, so the stored status answers every later call without
    // another waitpid.
    while (!exitStatus_ && pid_ > 0) {
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            exitStatus_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            break;
        }
        if (std::chrono::steady_clock::now() >= deadline) break;
        // Keep reading, so a door writing to a full line is never held up by the test.
        if (!readSome(std::chrono::milliseconds(20))) {
            // On a closed line readSome returns at once, and without this pause the loop would
            // spin until the deadline.
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    return exitStatus_;
}

std::string DoorProcess::errors() const {
    return readAll(errorsPath_);
}

std::string bbshostFor(DoorProcess::RunAs as, std::string& why) {
    const std::string program = (stagedProgramFolder() / "bbshost").string();
    // A real run as that user tests the whole way: entering the folders above the copy, executing
    // it and loading its library.
    const std::string failure = runFails(program, as);
    if (failure.empty()) return program;
    why = "user " + std::to_string(as.uid) + " cannot run " + program + " (" + failure +
          "): the temporary folder " + std::filesystem::temp_directory_path().string() +
          " must be open to other users (TMPDIR)";
    return "";
}

void writeDropFile(const std::string& path, const std::vector<std::string>& lines) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    for (const std::string& line : lines) out << line << "\r\n";
}

std::vector<std::string> door32Lines(int commType, int handle, const std::string& board,
                                     const std::string& alias, int minutes, int emulation, int node,
                                     int securityLevel) {
    return {std::to_string(commType),
            std::to_string(handle),
            "38400",
            board,
            "1",
            alias + " Realname",
            alias,
            std::to_string(securityLevel),
            std::to_string(minutes),
            std::to_string(emulation),
            std::to_string(node)};
}

}  // namespace doortest
