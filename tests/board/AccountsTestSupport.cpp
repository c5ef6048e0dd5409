// A temporary folder and the commands run as a child process with pipes for its three streams.
#include "AccountsTestSupport.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace accountstest {

// An empty or unreadable file inserts no characters; that sets the fail state of `text`, but str()
// still returns an empty string. Callers cannot tell the two cases apart.
std::string readFile(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

namespace {

// Runs in the child: `program` (a path, or a name looked up on PATH) on the words.
[[noreturn]] void becomeCommand(const std::string& program, const std::vector<std::string>& words) {
    // execvp wants an array that starts with the program's name and ends with a null pointer. The
    // casts only satisfy its signature; it does not change the strings.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& word : words) argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    execvp(program.c_str(), argv.data());
    // Reached only when execvp fails. _exit skips the exit handlers and stream buffers copied from
    // the test process; 127 is the status shells use for a command not found.
    _exit(127);
}

// Takes over the descriptor and closes it. The loop ends only when no process holds the write end
// any more, or on an error.
std::string drain(int fd) {
    std::string text;
    char buffer[4096];
    for (ssize_t got; (got = read(fd, buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<size_t>(got));
    close(fd);
    return text;
}

}  // namespace

CommandResult runBbshost(const std::vector<std::string>& words, const std::string& input,
                         const std::string& sysopPasswordVariable) {
    return runProgram(BBSHOST_PATH, words, input, sysopPasswordVariable);
}

CommandResult runProgram(const std::string& program, const std::vector<std::string>& words,
                         const std::string& input, const std::string& sysopPasswordVariable) {
    int in[2], out[2], err[2];
    // When a pipe cannot be made, the caller gets the default result, whose status of -1 is no
    // real exit status.
    if (pipe(in) != 0 || pipe(out) != 0 || pipe(err) != 0) return {};
    std::fflush(stdout);
    std::fflush(stderr);
    pid_t child = fork();
    if (child == 0) {
        dup2(in[0], STDIN_FILENO);
        dup2(out[1], STDOUT_FILENO);
        dup2(err[1], STDERR_FILENO);
        // The originals must go once they are duplicated: a child that kept in[1] open would never
        // see the end of its own standard input.
        for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) close(fd);
        if (sysopPasswordVariable.empty())
            unsetenv("BBSHOST_SYSOP_PASSWORD");
        else
            setenv("BBSHOST_SYSOP_PASSWORD", sysopPasswordVariable.c_str(), 1);
        becomeCommand(program, words);
    }
    // The parent gives up the child's ends. If it kept out[1] or err[1], drain() would wait for
    // ever.
    close(in[0]);
    close(out[1]);
    close(err[1]);
    // Small inputs only: they fit the pipe, so writing before reading cannot block.
    if (!input.empty() && write(in[1], input.data(), input.size()) < 0)
        ADD_FAILURE() << "cannot feed the child";
    close(in[1]);
    CommandResult result;
    result.out = drain(out[0]);
    result.err = drain(err[0]);
    int status = 0;
    waitpid(child, &status, 0);
    // A child killed by a signal gets 128 plus the signal's number, as in a shell: signal 9 gives
    // 137.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

CommandResult runOnTerminal(
    const std::vector<std::string>& words,
    const std::vector<std::pair<std::string, std::string>>& promptsAndLines) {
    int terminal = -1;
    std::fflush(stdout);
    std::fflush(stderr);
    // The pseudo-terminal serves as all three of the child's streams, so error output arrives in
    // result.out as well and result.err stays empty.
    pid_t child = forkpty(&terminal, nullptr, nullptr, nullptr);
    if (child == 0) {
        unsetenv("BBSHOST_SYSOP_PASSWORD");
        becomeCommand(BBSHOST_PATH, words);
    }
    CommandResult result;
    size_t next = 0;
    char buffer[4096];
    for (;;) {
        pollfd ready{terminal, POLLIN, 0};
        // The 20 seconds apply to each wait for output, not to the whole run.
        if (poll(&ready, 1, 20000) <= 0) break;  // a hung child fails the test, not the run
        ssize_t got = read(terminal, buffer, sizeof buffer);
        if (got <= 0) break;  // EIO once the child has closed the terminal
        result.out.append(buffer, static_cast<size_t>(got));
        // Compares against everything received so far, so a prompt split over two reads still
        // matches. One answer is sent per match, which lets the same prompt occur twice with
        // different lines.
        if (next < promptsAndLines.size() && result.out.ends_with(promptsAndLines[next].first)) {
            std::string line = promptsAndLines[next].second + "\r";
            if (write(terminal, line.data(), line.size()) < 0) break;
            ++next;
        }
    }
    // Closing this side hangs up the terminal, which by default ends a child that is still
    // running, so that waitpid can return.
    close(terminal);
    int status = 0;
    waitpid(child, &status, 0);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

}  // namespace accountstest
