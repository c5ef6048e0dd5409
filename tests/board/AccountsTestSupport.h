// Helpers of the account tests: a temporary folder and the board's commands run as a separate
// process (the bbshost binary when it is built, else a forked child calling the command).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/TempFolder.h"

namespace accountstest {

class TempDir : public testsupport::TempFolder {
public:
    TempDir() : TempFolder("qz-accounts") {}
};

struct CommandResult {
    int status = -1;  // exit status
    std::string out;  // standard output
    std::string err;  // standard error
};

// Runs `bbshost WORDS...` with `input` on standard input (not a terminal) and an environment
// without BBSHOST_SYSOP_PASSWORD unless `sysopPasswordVariable` is given.
CommandResult runBbshost(const std::vector<std::string>& words, const std::string& input = "",
                         const std::string& sysopPasswordVariable = "");
// The same for another program, such as ssh-keygen (found on PATH).
CommandResult runProgram(const std::string& program, const std::vector<std::string>& words,
                         const std::string& input = "",
                         const std::string& sysopPasswordVariable = "");

// The whole content of a file; empty when it cannot be read.
std::string readFile(const std::filesystem::path& path);

}  // namespace accountstest

namespace accountstest {

// Runs `bbshost WORDS...` on a pseudo-terminal, typing each of `lines` (with a line end) once
// the output so far ends with the matching prompt text. Returns everything the terminal showed.
CommandResult runOnTerminal(
    const std::vector<std::string>& words,
    const std::vector<std::pair<std::string, std::string>>& promptsAndLines);

}  // namespace accountstest
