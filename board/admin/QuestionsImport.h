// `bbshost questions import DIR ROOM FILE`: a pack checked and added to a room in one
// transaction, its questions' other answers kept beside the room's file.
#pragma once

#include <string>

#include "board/admin/CommandArgs.h"
#include "questions/PackLoad.h"

namespace server {

// An import as `questions import` and `questions fetch` ask for it.
struct ImportJob {
    std::string dir;  // the board's data directory
    int room = 0;
    packs::PackRequest request;  // its path names the pack in the report
    bool dryRun = false;         // report what would be stored, store nothing
    bool everyStep = false;      // a progress line for each question stored, terminal or not
    bool warnUnnamed = true;     // warn of a room without a name (false: the caller names it)
};

// What went into the room: the numbers of the questions stored (0 and 0 for none).
struct ImportStored {
    int first = 0;
    int last = 0;
};

// Reads and checks the pack, reports every problem, stores what passes (all or nothing) and
// says what went in. Returns the exit status: 0 all stored, 1 some left out, 2 nothing
// readable or nothing done.
int importPack(const ImportJob& job, ImportStored& stored);

// Reports every problem, stores what passes (all or nothing) and says what went in. Returns
// the exit status: 0 all stored, 1 some left out, 2 nothing readable or nothing done.
int runImport(const CommandArgs& args);

}  // namespace server
