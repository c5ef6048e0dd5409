// Runs the real bbshost binary for the end-to-end tests.
#include "BoardProcess.h"
#include "tests/support/TempFolder.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>
#include <vector>

namespace servertest {
namespace {

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The temporary stream closes at the end of the statement, so the text is in the file before the
// next read or the next board start.
void writeFile(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

}  // namespace

// The data directory and the log sit side by side under one temporary root, so the log lies
// outside what init fills.
BoardProcess::BoardProcess() {
    const std::string root = testsupport::makeTempFolder("bbshost-e2e");
    directory_ = root + "/board";
    logPath_ = root + "/board.log";
    ok_ = runTool("init " + directory_ + " --sysop-password " + SYSOP_PASSWORD) == 0;
}

// The board is stopped before its files go. Removing the parent of directory_ takes the log along,
// and the error_code overload keeps a failed removal from throwing out of the destructor.
BoardProcess::~BoardProcess() {
    if (running()) stop();
    if (!directory_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(std::filesystem::path(directory_).parent_path(), ignored);
    }
}

// The command goes through the shell, which splits the words. Output is appended to the board's
// log, and a prompt reads end of file from /dev/null. A status that is not a normal exit gives -1.
int BoardProcess::runTool(const std::string& words) {
    std::string variables;
    for (const std::string& variable : environment_) variables += "'" + variable + "' ";
    const std::string command = (variables.empty() ? "" : "env " + variables) +
                                std::string(BBSHOST_PATH) + " " + words + " >>" + logPath_ +
                                " 2>&1 </dev/null";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void BoardProcess::setConfig(const std::string& key, const std::string& value) {
    const std::string path = directory_ + "/bbshost.toml";
    std::string text = readFile(path);
    // An optional leading # lets a commented-out default match too: with key idle and value 5, "#
    // idle = 10" becomes "idle = 5".
    const std::regex line("^#?\\s*" + key + "\\s*=.*$", std::regex::multiline);
    if (std::regex_search(text, line)) {
        text = std::regex_replace(text, line, key + " = " + value,
                                  std::regex_constants::format_first_only);
    } else {
        // A new key goes to the top because in TOML a key after a table header would belong to
        // that table.
        text = key + " = " + value + "\n" + text;
    }
    writeFile(path, text);
}

void BoardProcess::setOption(const std::string& name, const std::string& value) {
    const std::string path = directory_ + "/QZMOOT.MCV";
    // Group 1 keeps the name and everything up to the brace, so " NAME text {old}" becomes " NAME
    // text {new}".
    const std::regex entry("(\\s" + name + "\\s[^{]*)\\{[^}]*\\}");
    writeFile(path, std::regex_replace(readFile(path), entry, "$1{" + value + "}",
                                       std::regex_constants::format_first_only));
}

bool BoardProcess::start(const std::vector<std::string>& sshWords) {
    const std::string binary = BBSHOST_PATH;
    const std::size_t logBefore = log().size();  // a board started again appends to the log
    webPort_ = 0;
    webLogFrom_ = logBefore;
    pid_ = fork();
    if (pid_ == 0) {
        // Append mode keeps the log of earlier runs and tools, which logBefore relies on.
        const int out = ::open(logPath_.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        dup2(out, 1);
        dup2(out, 2);
        // putenv keeps the pointer it is given, so each variable needs a copy of its own that
        // lasts until execv.
        for (const std::string& variable : environment_) putenv(strdup(variable.c_str()));
        std::vector<const char*> words = {binary.c_str(), "serve", directory_.c_str(), "--listen",
                                          "127.0.0.1:0",  "--web", "127.0.0.1:0"};
        for (const std::string& word : sshWords) words.push_back(word.c_str());
        words.push_back(nullptr);
        execv(binary.c_str(), const_cast<char* const*>(words.data()));
        // Reached only when execv fails. _exit skips the exit handlers inherited from the test,
        // and start() then records 127 as the exit status.
        _exit(127);
    }
    if (pid_ < 0) return false;
    const bool ssh = !sshWords.empty() && sshWords[0] == "--ssh";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The digit required before " listening" keeps the web and SSH lines from matching as the main
    // port.
    const std::regex listening("\\d listening on 127\\.0\\.0\\.1:(\\d+)");
    const std::regex listeningForSsh("SSH listening on 127\\.0\\.0\\.1:(\\d+)");
    while (std::chrono::steady_clock::now() < deadline) {
        std::smatch match;
        std::smatch sshMatch;
        // Only text written since this start is searched, or the port of an earlier run would be
        // found. The matches point into this string, so it must outlive them.
        const std::string text = log().substr(logBefore);
        if (std::regex_search(text, match, listening) &&
            (!ssh || std::regex_search(text, sshMatch, listeningForSsh))) {
            port_ = std::stoi(match[1]);
            sshPort_ = ssh ? std::stoi(sshMatch[1]) : 0;
            return true;
        }
        int status = 0;
        // Once the child is reaped its id may be reused, so pid_ is cleared and no later signal
        // can go to it.
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            startExitStatus_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // On a timeout pid_ stays set, so stop() or the destructor still ends the board.
    return false;
}

// Polls for up to ten seconds after SIGTERM, then kills and reaps the board.
int BoardProcess::stop() {
    if (pid_ <= 0) return -1;
    ::kill(pid_, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    int status = 0;
    while (std::chrono::steady_clock::now() < deadline) {
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ::kill(pid_, SIGKILL);
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return -1;
}

void BoardProcess::kill() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
}

// The port is found on first use and kept until the next start() resets it.
int BoardProcess::webPort() {
    const std::regex listening("web listening on 127\\.0\\.0\\.1:(\\d+)");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (webPort_ == 0 && running() && std::chrono::steady_clock::now() < deadline) {
        std::smatch match;
        const std::string text = log().substr(webLogFrom_);
        if (std::regex_search(text, match, listening)) {
            webPort_ = std::stoi(match[1]);
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    return webPort_;
}

std::string BoardProcess::log() const {
    return readFile(logPath_);
}

// Searches the whole log, including tool output and earlier starts, so a text logged before the
// call counts at once.
bool BoardProcess::waitForLog(const std::string& text, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        if (log().find(text) != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

}  // namespace servertest
