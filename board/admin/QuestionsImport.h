// `bbshost questions import DIR ROOM FILE`: a pack checked and added to a room in one
// transaction, its questions' other answers kept beside the room's file.
#pragma once

#include "board/admin/CommandArgs.h"

namespace server {

// Reports every problem, stores what passes (all or nothing) and says what went in. Returns
// the exit status: 0 all stored, 1 some left out, 2 nothing readable or nothing done.
int runImport(const CommandArgs& args);

}  // namespace server
