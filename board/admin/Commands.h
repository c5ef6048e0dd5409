// The board's administration commands: `bbshost init DIR` makes a ready data directory,
// `bbshost user ...` manages accounts and their SSH keys, `bbshost ssh-fingerprint DIR` shows
// the host key. main.cpp dispatches to them.
#pragma once

#include <cstdint>
#include <string>

namespace server {

class AccountStore;

// Each takes the words after "bbshost": argv[0] is "init" or "user". They return the exit
// status: 0 done, 1 failed (a message on standard error), 2 bad arguments (usage shown).
int runInitCommand(int argc, char** argv);
int runUserCommand(int argc, char** argv);
// `bbshost user sshkey ...`: argv[0] is "sshkey".
int runSshKeyCommand(int argc, char** argv);
// `bbshost ssh-fingerprint DIR`: argv[0] is "ssh-fingerprint".
int runSshFingerprintCommand(int argc, char** argv);
// `bbshost board add|remove|list DIR ...`, the boards linked to a hub: argv[0] is "board".
int runBoardCommand(int argc, char** argv);

// Opens the account database named by the bbshost.toml of data directory `dir`; false with
// `cause` when `dir` holds no board or the database cannot be opened.
bool openBoardAccounts(const std::string& dir, AccountStore& store, std::string& cause);
// A time for the listings of the user commands: "YYYY-MM-DD HH:MM" local time, "never" for 0.
std::string shownTime(int64_t when);
// `bbshost questions ...` (import, lint, export, stats of question packs and rooms) and
// `bbshost scores ...` (the best ten of a period). Exit statuses as their usage texts say.
int runQuestionsCommand(int argc, char** argv);
int runScoresCommand(int argc, char** argv);

// Usage lines for `bbshost --help`: indented two spaces, each command with a short note.
const char* initUsage();
const char* userUsage();
const char* sshKeyUsage();
const char* sshFingerprintUsage();
const char* boardUsage();
const char* questionsUsage();
const char* scoresUsage();

}  // namespace server
