// How the board's commands tell a person what went wrong: "bbshost init: No DIR given." on
// standard error, the text ending as a sentence whatever cause it was built from.
#pragma once

#include <string>

namespace server {

// `text` with a full stop at its end, unless it ends a sentence already ('.', '!' or '?').
std::string asSentence(std::string text);

// Writes "COMMAND: TEXT" as a sentence and a line end to standard error.
void tellError(const char* command, const std::string& text);

}  // namespace server
