// Runs /usr/bin/ssh on a pseudo-terminal for the end-to-end tests.
#include "SshTestClient.h"

#include "tests/support/WriteUntilStalled.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

namespace servertest {
namespace {

// Runs ssh with fixed options on a pseudo-terminal and talks to it through the master side. Output
// is read only when a test waits: waitFor and waitForExit call readSome, which adds bytes to
// screen_, and waitFor takes its text from there. waitForExit reaps the child and records
// exitStatus_, which waitFor and the destructor consult. After a failed fork pid_ and terminal_
// are both -1.
std::vector<std::string> commandLine(int port, const SshTestClient::Options& options) {
    std::vector<std::string> words = {"ssh",
                                      "-F",
                                      "/dev/null",
                                      "-p",
                                      std::to_string(port),
                                      "-l",
                                      options.user,
                                      "-o",
                                      "GlobalKnownHostsFile=/dev/null",
                                      "-o",
                                      "ServerAliveInterval=0",
                                      "-o",
                                      "StrictHostKeyChecking=" + options.strictHostKeys};
    auto option = [&](const std::string& text) {
        words.push_back("-o");
        words.push_back(text);
    };
    // /dev/null reads as empty and keeps nothing, so the host key is new each time and
    // strictHostKeys decides: accept-new takes it, yes refuses it.
    option("UserKnownHostsFile=" + (options.knownHosts.empty() ? "/dev/null" : options.knownHosts));
    if (!options.hostKeyAlias.empty()) option("HostKeyAlias=" + options.hostKeyAlias);
    // Without an identity public keys are switched off, since ssh would otherwise offer the
    // default key files in the user's home.
    if (options.identity.empty()) {
        option("PubkeyAuthentication=no");
    } else {
        words.push_back("-i");
        words.push_back(options.identity);
        option("IdentitiesOnly=yes");
    }
    if (!options.methods.empty()) option("PreferredAuthentications=" + options.methods);
    // ssh keeps the first value it gets for an option, so a -o in more cannot change one set
    // above.
    words.insert(words.end(), options.more.begin(), options.more.end());
    if (options.command.empty()) words.push_back("-tt");
    words.push_back("127.0.0.1");
    words.insert(words.end(), options.command.begin(), options.command.end());
    return words;
}

}  // namespace

SshTestClient::SshTestClient(int port, Options options) {
    const std::vector<std::string> words = commandLine(port, options);
    winsize size{};
    size.ws_col = static_cast<unsigned short>(options.columns);
    size.ws_row = static_cast<unsigned short>(options.rows);
    pid_ = forkpty(&terminal_, nullptr, nullptr, &size);
    if (pid_ == 0) {
        setenv("TERM", options.term.c_str(), 1);
        unsetenv("SSH_AUTH_SOCK");
        std::vector<char*> argv;
        for (const std::string& word : words) argv.push_back(const_cast<char*>(word.c_str()));
        argv.push_back(nullptr);
        execvp("ssh", argv.data());
        // Reached only if ssh could not be run: started() is still true and waitForExit gives 127.
        // _exit skips the exit handlers and buffered output copied from the test process.
        _exit(127);
    }
    if (pid_ < 0) {
        terminal_ = -1;
        return;
    }
    // poll reports room for some bytes, not for all of them; a blocking write of long text could
    // hang past the deadline in send.
    fcntl(terminal_, F_SETFL, fcntl(terminal_, F_GETFL) | O_NONBLOCK);
}

SshTestClient::~SshTestClient() {
    // Once exitStatus_ is set the process is already reaped and its number may belong to another,
    // so it must not be signalled.
    if (pid_ > 0 && exitStatus_ < 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (terminal_ >= 0) close(terminal_);
}

// Types while the client takes the keys, for at most WAIT: a client that stops reading its
// terminal fails the test instead of hanging it.
std::size_t SshTestClient::sendUntilStalled(std::string_view keys, std::size_t most) {
    return terminal_ >= 0 ? testsupport::writeUntilStalled(terminal_, keys, most) : 0;
}

void SshTestClient::send(std::string_view keys) {
    const auto deadline = std::chrono::steady_clock::now() + WAIT;
    while (!keys.empty() && terminal_ >= 0 && std::chrono::steady_clock::now() < deadline) {
        pollfd ready{terminal_, POLLOUT, 0};
        if (poll(&ready, 1, 100) <= 0) continue;
        const ssize_t wrote = write(terminal_, keys.data(), keys.size());
        if (wrote <= 0) return;
        keys.remove_prefix(static_cast<size_t>(wrote));
    }
}

bool SshTestClient::readSome(std::chrono::milliseconds timeout) {
    if (terminal_ < 0) return false;
    pollfd ready{terminal_, POLLIN, 0};
    if (poll(&ready, 1, static_cast<int>(timeout.count())) <= 0) return false;
    char buffer[4096];
    const ssize_t got = read(terminal_, buffer, sizeof buffer);
    if (got <= 0) return false;  // EIO once the client has ended
    screen_.add(std::string_view(buffer, static_cast<size_t>(got)));
    return true;
}

std::optional<std::string> SshTestClient::waitFor(std::string_view text,
                                                  std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (auto taken = screen_.take(text)) return taken;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || !readSome(left)) {
            if (auto taken = screen_.take(text)) return taken;
            if (left.count() <= 0) return std::nullopt;
            // A failed read before the deadline may mean that ssh has ended. waitForExit(0) does
            // not wait, but if it reaps the client it also drains the last output, so the text is
            // looked for once more.
            if (exitStatus_ >= 0 || waitForExit(std::chrono::milliseconds(0)) >= 0) {
                return screen_.take(text);
            }
        }
    }
}

void SshTestClient::resize(int columns, int rows) {
    winsize size{};
    size.ws_col = static_cast<unsigned short>(columns);
    size.ws_row = static_cast<unsigned short>(rows);
    ioctl(terminal_, TIOCSWINSZ, &size);
}

int SshTestClient::waitForExit(std::chrono::milliseconds timeout) {
    if (exitStatus_ >= 0 || pid_ <= 0) return exitStatus_;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            // Output written just before the end may still sit in the terminal; it is read now so
            // that later waits can find it.
            while (readSome(std::chrono::milliseconds(0))) {}
            // An end by signal is told as shells do: SIGKILL, 9, gives 137.
            exitStatus_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            return exitStatus_;
        }
        if (std::chrono::steady_clock::now() >= deadline) return -1;
        // Reading goes on during the wait, because a full terminal would block ssh in its writes
        // and keep it from ending.
        readSome(std::chrono::milliseconds(20));
    }
}

}  // namespace servertest
