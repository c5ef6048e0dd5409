// The board's administration commands: `bbshost init DIR` makes a ready data directory and
// `bbshost user ...` manages accounts. main.cpp dispatches to them.
#pragma once

namespace server {

// Both take the words after "bbshost": argv[0] is "init" or "user". They return the exit
// status: 0 done, 1 failed (a message on standard error), 2 bad arguments (usage shown).
int runInitCommand(int argc, char** argv);
int runUserCommand(int argc, char** argv);

// Usage lines for `bbshost --help`: indented two spaces, each command with a short note.
const char* initUsage();
const char* userUsage();

}  // namespace server
