// Between the files of `bbshost questions`: the pieces every verb uses (its failure line, its
// options read into a pack request, the board and room words).
#pragma once

#include <string>

#include "board/admin/CommandArgs.h"
#include "questions/PackLoad.h"

namespace server {

// "1 question", "2 questions".
std::string countOf(long count, const char* noun);

// Writes "bbshost questions: WHY" to standard error; returns PACK_UNREADABLE.
int fail(const std::string& why);

// The value of a valued option, or `fallback`.
std::string option(const CommandArgs& args, const char* name, const char* fallback);

// The layout options (--answer-first, --several-answers, --columns Q,A, --delimiter D,
// --no-choices) of the words. False with `cause` for a value that is none.
bool packOptions(const CommandArgs& args, packs::PackOptions& options, std::string& cause);

// The request to read the pack at `path`, from --format, --charset, the layout options and
// --keep. False with `cause` for a value that is none.
bool packRequest(const CommandArgs& args, const std::string& path, packs::PackRequest& request,
                 std::string& cause);

// DIR and ROOM, the first two words: a board's data directory and a room number.
bool boardAndRoom(const CommandArgs& args, int& room, std::string& cause);

}  // namespace server
