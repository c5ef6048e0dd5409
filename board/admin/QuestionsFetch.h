// `bbshost questions fetch`: questions brought over HTTPS into a room in one command, from the
// Open Trivia Database (a category, a difficulty, an amount) or from the address of a pack,
// read, checked and stored by the import itself, the room named after the category when it has
// no name, and the source with its licence recorded for the credit.
#pragma once

#include <string>

#include "board/admin/CommandArgs.h"
#include "board/admin/OpenTdbClient.h"
#include "board/net/HttpsGet.h"

namespace server {

// The environment setting that shortens the pause between two requests to the API, in
// milliseconds: for the tests' local server only, which holds no one to the real API's rule.
inline constexpr const char* TEST_PAUSE_VARIABLE = "BBSHOST_TEST_REQUEST_PAUSE_MS";

// `fetch --list-categories`, `fetch DIR ROOM [--category ...]` and `fetch DIR ROOM --url URL`.
// Returns the exit status: 0 all fetched were stored, 1 some left out, 2 nothing was done.
int runFetch(const CommandArgs& args);

// The network options (--timeout, --ca-file) as limits and trust. False with `cause` for a
// value that is none.
bool fetchNetwork(const CommandArgs& args, HttpsLimits& limits, HttpsTrust& trust,
                  std::string& cause);

// `fetch DIR ROOM --url URL`: a pack of a known format from an https address, at most
// PACK_SIZE_LIMIT bytes of a textual type, through the import.
inline constexpr std::size_t PACK_SIZE_LIMIT = 16 * 1024 * 1024;
int fetchPackFromUrl(const CommandArgs& args, const std::string& dir, int room);

}  // namespace server
