// Password input for the administration commands: termios without echo, restored on Ctrl-C.
#include "board/admin/PasswordInput.h"

#include "board/accounts/SecretWipe.h"

#include <sodium.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <iostream>

#include "board/accounts/AccountStore.h"

namespace server {
namespace {

// Kept at file scope because a signal handler receives nothing but the signal number.
// readHiddenLine fills it before it installs the handler, so the handler has real settings to put
// back.
termios savedTerminal;

// Ctrl-C while echo is off: give the terminal back its echo, then end as SIGINT would.
extern "C" void restoreTerminalAndExit(int) {
    tcsetattr(STDIN_FILENO, TCSANOW, &savedTerminal);
    // 130 is 128 plus SIGINT's 2, the status shells report for Ctrl-C. _exit runs no exit handlers
    // and flushes no streams, which a signal handler may not do.
    _exit(130);
}

// One line without echo; false when input ended. Echo goes off before the prompt shows, so
// nothing typed at the prompt is ever echoed.
bool readHiddenLine(const std::string& prompt, std::string& line) {
    termios quiet{};
    // Fails when input is a pipe or file; the line is then read plainly and no terminal setting or
    // handler is touched.
    bool hidden = tcgetattr(STDIN_FILENO, &savedTerminal) == 0;
    struct sigaction restore {
    }, previous{};
    if (hidden) {
        restore.sa_handler = restoreTerminalAndExit;
        // The handler goes in before echo goes off, so there is no moment when Ctrl-C could leave
        // the terminal silent.
        sigaction(SIGINT, &restore, &previous);
        quiet = savedTerminal;
        quiet.c_lflag &= static_cast<tcflag_t>(~ECHO);
        // ECHONL still shows the newline, so Enter moves the cursor down although the typed
        // characters stay hidden.
        quiet.c_lflag |= ECHONL;
        tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    }
    std::fputs(prompt.c_str(), stderr);
    std::fflush(stderr);
    bool got = static_cast<bool>(std::getline(std::cin, line));
    if (hidden) {
        tcsetattr(STDIN_FILENO, TCSANOW, &savedTerminal);
        sigaction(SIGINT, &previous, nullptr);
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return got;
}

}  // namespace

bool inputIsTerminal() {
    return isatty(STDIN_FILENO) == 1;
}

bool askNewPassword(const std::string& forWhom, std::string& password, std::string& why,
                    bool emptyMeansGenerate) {
    std::string again;
    const std::string prompt =
        "Password for " + forWhom + (emptyMeansGenerate ? " (Enter: make one up): " : ": ");
    if (!readHiddenLine(prompt, password)) {
        why = "No password given";
        return false;
    }
    // An empty first answer skips both the second prompt and validPassword.
    if (password.empty() && emptyMeansGenerate) return true;
    if (!readHiddenLine("The same password again: ", again)) {
        why = "No password given";
        wipe(password);
        wipe(again);
        return false;
    }
    bool same = password == again;
    // The repeat is wiped as soon as it has been compared, so the later failure paths have only
    // `password` left to wipe.
    wipe(again);
    if (!same) {
        why = "The two passwords differ";
        wipe(password);
        return false;
    }
    if (!validPassword(password, why)) {
        wipe(password);
        return false;
    }
    return true;
}

bool readPasswordLine(std::string& password, std::string& why) {
    if (!std::getline(std::cin, password)) {
        why = "No password on standard input";
        return false;
    }
    if (!password.empty() && password.back() == '\r') password.pop_back();
    if (!validPassword(password, why)) {
        wipe(password);
        return false;
    }
    return true;
}

std::string generatePassword(size_t length) {
    static const char ALPHABET[] = "abcdefghijkmnpqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    // Less one for the terminating NUL: 24 small letters, 24 capitals and 8 digits give 56.
    // randombytes_uniform picks below that without favouring any.
    const uint32_t size = sizeof ALPHABET - 1;
    // A negative result alone is failure; 1 means already initialised. The caller sees failure as
    // an empty string.
    if (sodium_init() < 0) return std::string();
    std::string password;
    for (size_t i = 0; i < length; ++i) password += ALPHABET[randombytes_uniform(size)];
    return password;
}

}  // namespace server
