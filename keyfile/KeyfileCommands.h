// The commands of the keyfile tool. Each takes the words after its name and returns the
// tool's exit status: 0 done, 1 the work failed (or a check found problems), 2 bad arguments.
#pragma once

#include <string>
#include <vector>

namespace keyfile {

using Arguments = std::vector<std::string>;

inline constexpr int EXIT_DONE = 0;
inline constexpr int EXIT_FAILED = 1;
inline constexpr int EXIT_USAGE = 2;

struct Command {
    const char* name;
    const char* usage;    // the argument part of the usage line
    const char* summary;  // one line for the tool's help
    const char* help;     // the command's own help, after its usage line
    int (*run)(const Arguments& arguments);
};

int runCreate(const Arguments& arguments);
int runCreateQuiz(const Arguments& arguments);
int runInfo(const Arguments& arguments);
int runDump(const Arguments& arguments);
int runCheck(const Arguments& arguments);

// Reports a bad argument of command `name` on standard error; returns EXIT_USAGE.
int usageError(const char* name, const std::string& message);

// True when the words ask for help ("--help" or "-h" anywhere).
bool wantsHelp(const Arguments& arguments);

// Prints the help of a command to standard output; returns EXIT_DONE.
int printCommandHelp(const char* name);

}  // namespace keyfile
