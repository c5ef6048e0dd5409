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

// The pointers borrow from `words` and the static path, so `words` must outlive the execv that
// uses them. Two words give four entries: the path, both words and the null that execv stops at.
std::vector<char*> argumentsOf(const std::vector<std::string>& words) {
    static const std::string binary = BBSHOST_PATH;
    std::vector<char*> arguments{const_cast<char*>(binary.c_str())};
    for (const std::string& word : words) arguments.push_back(const_cast<char*>(word.c_str()));
    arguments.push_back(nullptr);
    return arguments;
}

// Runs in the child before exec. If descriptor 2 was closed, open may return 2 itself; dup2 then
// changes nothing, and closing it would lose the error output.
void sendErrorsTo(const std::string& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(fd, 2);
    if (fd != 2) close(fd);
}

// The file gets a folder of its own, because the destructor removes the whole parent folder.
std::string newErrorsPath() {
    return testsupport::makeTempFolder("qz-door-errors") + "/stderr";
}

}  // namespace

// Both ends close on exec, so a door never inherits the caller's end; onSocket lifts the flag from
// the door's end, in the child only.
SocketLine makeSocketLine() {
    int ends[2] = {-1, -1};
    ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends);
    return {ends[0], ends[1]};
}

std::unique_ptr<DoorProcess> DoorProcess::onTerminal(const std::vector<std::string>& words,
                                                     std::optional<RunAs> as) {
    std::unique_ptr<DoorProcess> door(new DoorProcess);
    door->errorsPath_ = newErrorsPath();
    // Built before the fork: in a child forked from a threaded process, allocating memory could
    // deadlock.
    const std::vector<char*> arguments = argumentsOf(words);
    winsize size{};
    size.ws_col = 80;
    size.ws_row = 24;
    door->pid_ = forkpty(&door->callerFd_, nullptr, nullptr, &size);
    if (door->pid_ == 0) {
        sendErrorsTo(door->errorsPath_);
        // Groups and gid go before the uid, since a process that has given up root may no longer
        // change them.
        if (as && (setgroups(0, nullptr) != 0 || setresgid(as->gid, as->gid, as->gid) != 0 ||
                   setresuid(as->uid, as->uid, as->uid) != 0)) {
            _exit(126);
        }
        execv(arguments[0], arguments.data());
        // _exit skips the exit handlers and stdio buffers copied from the test process;
        // waitForExit reports the 127.
        _exit(127);
    }
    return door;
}

std::unique_ptr<DoorProcess> DoorProcess::onSocket(const std::vector<std::string>& words,
                                                   SocketLine line) {
    std::unique_ptr<DoorProcess> door(new DoorProcess);
    door->errorsPath_ = newErrorsPath();
    const std::vector<char*> arguments = argumentsOf(words);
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
    // The parent has closed its copy of the door's end; with that copy open, read would never see
    // the end of the line after the door exits.
    door->callerFd_ = line.callerEnd;
    return door;
}

DoorProcess::~DoorProcess() {
    // A pid of -1 from a failed fork must not reach kill, which would signal every process it may.
    // A collected pid may already belong to another process.
    if (pid_ > 0 && !exitStatus_) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (callerFd_ >= 0) ::close(callerFd_);
    std::error_code ignored;
    std::filesystem::remove_all(std::filesystem::path(errorsPath_).parent_path(), ignored);
}

// Continues after partial writes and interrupts; on any other error the remaining bytes are
// dropped without a report.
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

void DoorProcess::hangUp() {
    if (callerFd_ >= 0) ::close(callerFd_);
    // With -1 here the destructor does not close the same number again, which may have been reused
    // by then.
    callerFd_ = -1;
    lineClosed_ = true;
}

// False means either a timeout or a closed line; callers tell them apart by lineClosed_.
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
        // Looks before checking time and line, so text that has already arrived is found even with
        // a zero timeout or after the door has gone.
        if (auto upTo = screen_.take(text)) return upTo;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        // Also keeps a negative time from poll, which would wait without limit.
        if (left.count() <= 0 || lineClosed_) return std::nullopt;
        readSome(left);
    }
}

void DoorProcess::drain(std::chrono::milliseconds period) {
    const auto deadline = std::chrono::steady_clock::now() + period;
    while (std::chrono::steady_clock::now() < deadline) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (!readSome(left) && lineClosed_) return;
    }
}

// The status can be collected only once, so it is stored for later calls. Exit code 3 gives 3,
// death by a signal gives -1, and a door still running at the deadline gives nothing.
std::optional<int> DoorProcess::waitForExit(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!exitStatus_ && pid_ > 0) {
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            exitStatus_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            break;
        }
        if (std::chrono::steady_clock::now() >= deadline) break;
        // Keep reading, so a door writing to a full line is never held up by the test.
        if (!readSome(std::chrono::milliseconds(20))) {
            // On a closed line readSome returns at once; the sleep keeps this loop from spinning.
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    return exitStatus_;
}

// Reads the file from its start on each call; the result is empty if the file cannot be opened.
std::string DoorProcess::errors() const {
    std::ifstream in(errorsPath_, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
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
