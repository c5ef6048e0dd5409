// The real bbshost for the end-to-end tests: a fresh data directory made with `bbshost init`,
// settings adjusted per test, the board started on an ephemeral loopback port and stopped
// with SIGTERM.
#pragma once

#include <sys/types.h>
#include <chrono>
#include <string>
#include <utility>
#include <vector>

namespace servertest {

inline constexpr const char* SYSOP_PASSWORD = "sysop-secret-1";

class BoardProcess {
public:
    BoardProcess();   // makes the data directory (bbshost init); ok() tells whether it worked
    ~BoardProcess();  // stops the board if it still runs and removes the directory
    BoardProcess(const BoardProcess&) = delete;
    BoardProcess& operator=(const BoardProcess&) = delete;

    bool ok() const { return ok_; }
    const std::string& directory() const { return directory_; }

    // Replaces `key = ...` in bbshost.toml (the value in TOML syntax).
    void setConfig(const std::string& key, const std::string& value);
    // Replaces the value in braces of option `name` in the data directory's QZMOOT.MCV.
    void setOption(const std::string& name, const std::string& value);
    // Runs `bbshost` with the given words (e.g. "user add DIR ..."); returns the exit status.
    int runTool(const std::string& words);
    // Variables ("NAME=VALUE") that the board and the tools run from now on get besides the
    // test's own environment.
    void setEnvironment(std::vector<std::string> variables) { environment_ = std::move(variables); }

    // Starts `bbshost serve DIR --listen 127.0.0.1:0 --web 127.0.0.1:0 SSH-WORDS` and waits for
    // its "listening on" lines (also after an earlier start and stop). The SSH words are
    // `--ssh 127.0.0.1:0` unless given (`--no-ssh`, or none: SSH as configured); sshPort() is
    // known when they begin with --ssh.
    bool start(const std::vector<std::string>& sshWords = {"--ssh", "127.0.0.1:0"});
    int port() const { return port_; }
    int sshPort() const { return sshPort_; }
    // The web listener's port, once its "web listening on" line is logged (0 if it never is).
    int webPort();
    bool running() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }  // the running board's process id
    // SIGTERM and wait; returns the exit status, or -1 when it had to be killed.
    int stop();
    // SIGKILL and wait: the board ends where it stands, closing nothing.
    void kill();
    // The exit status of a board that ended during start(), else -1.
    int startExitStatus() const { return startExitStatus_; }

    // The board's log so far, and waiting for a text to appear in it.
    std::string log() const;
    bool waitForLog(const std::string& text, std::chrono::milliseconds timeout);

private:
    std::string directory_;
    std::string logPath_;
    pid_t pid_ = -1;
    int port_ = 0;
    int webPort_ = 0;
    std::size_t webLogFrom_ = 0;  // where the log of the latest start begins
    int sshPort_ = 0;
    int startExitStatus_ = -1;
    bool ok_ = false;
    std::vector<std::string> environment_;
};

}  // namespace servertest
