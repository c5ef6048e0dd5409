// bbshost: the board's command line. Dispatches to serve, init, user, door, door-key, board,
// ssh-fingerprint, questions and scores.
#include "board/admin/CommandMessage.h"
#include "board/admin/Commands.h"
#include "board/admin/DoorCommand.h"
#include "board/admin/DoorKeyCommand.h"
#include "board/admin/ServeCommand.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

namespace {

struct CommandEntry {
    const char* name;
    int (*run)(int argc, char** argv);
};

const CommandEntry COMMANDS[] = {
    {"serve", server::runServeCommand},
    {"init", server::runInitCommand},
    {"user", server::runUserCommand},
    {"door", server::runDoorCommand},
    {"door-key", server::runDoorKeyCommand},
    {"board", server::runBoardCommand},
    {"ssh-fingerprint", server::runSshFingerprintCommand},
    {"questions", server::runQuestionsCommand},
    {"scores", server::runScoresCommand},
};

void printHelp(FILE* out) {
    std::fprintf(out,
                 "bbshost - the Quizmoot bulletin board\n\nusage:\n%s%s%s%s%s%s%s%s%s"
                 "  bbshost --help                           this text\n",
                 server::serveUsage(), server::initUsage(), server::userUsage(),
                 server::doorUsage(), server::doorKeyUsage(), server::boardUsage(),
                 server::sshFingerprintUsage(), server::questionsUsage(), server::scoresUsage());
}

}  // namespace

int main(int argc, char** argv) {
    // The data directory holds answers, scores and password hashes: whatever the board makes
    // there (files, SQLite's -wal and -shm files, folders) is its owner's alone.
    ::umask(077);
    if (argc < 2) {
        printHelp(stderr);
        return 2;
    }
    const std::string_view first = argv[1];
    if (first == "--help" || first == "-h" || first == "help") {
        printHelp(stdout);
        return 0;
    }
    for (const CommandEntry& command : COMMANDS) {
        if (first == command.name) return command.run(argc - 1, argv + 1);
    }
    if (first.starts_with("-")) {
        server::tellError("bbshost", std::string("Unknown option ") + argv[1]);
        std::fputc('\n', stderr);
        printHelp(stderr);
        return 2;
    }
    // `bbshost DIR [--listen ADDR:PORT]` is `bbshost serve DIR ...`.
    argv[0] = const_cast<char*>("serve");
    return server::runServeCommand(argc, argv);
}
