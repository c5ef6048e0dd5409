// Passwords for the administration commands: asked on the terminal without echo, read from a
// pipe, or generated; and the wiping of a password's text, for them and the login dialogue.
// Nothing here logs or keeps a password.
#pragma once

#include <string>

namespace server {

// True when standard input is a terminal.
bool inputIsTerminal();

// Asks on the terminal (standard input, prompts on standard error) twice without echo and
// checks the password rules. True with `password`; false with `why` when the two differ, the
// rules refuse it or input ended. With `emptyMeansGenerate`, an empty first answer returns true
// with an empty password: the caller then makes one.
bool askNewPassword(const std::string& forWhom, std::string& password, std::string& why,
                    bool emptyMeansGenerate = false);

// Reads one line from standard input as the password (for scripts that pipe it in), without
// the line end, and checks the password rules. False with `why` otherwise.
bool readPasswordLine(std::string& password, std::string& why);

// A random password of `length` characters from letters and digits (libsodium's generator),
// avoiding look-alike characters so that it can be copied from a screen.
std::string generatePassword(size_t length);

}  // namespace server
