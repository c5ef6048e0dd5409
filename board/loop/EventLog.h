// The board's log: one line per event on standard output, with the time, for a service manager.
#pragma once

#include <string>
#include <string_view>

namespace server {

// Writes "YYYY-MM-DD HH:MM:SS text" and flushes. Bytes outside printable ASCII are shown as
// \xNN, so a caller's text can never put control codes into the log.
void logEvent(std::string_view text);

// A caller-supplied text made safe for a log line (see logEvent), at most 40 characters.
std::string logSafe(std::string_view text);

}  // namespace server
