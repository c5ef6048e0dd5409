// The board's event log on standard output.
#include "board/loop/EventLog.h"

#include <cstdio>
#include <ctime>

namespace server {
namespace {

// Turns text into printable ASCII and writes it to standard output as timestamped lines. logSafe
// also escapes backslashes while logEvent leaves them alone, so a fragment already passed through
// logSafe is not escaped a second time when its line is logged.
std::string escaped(std::string_view text, size_t limit, bool escapeBackslash) {
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (char c : text) {
        if (out.size() >= limit) {
            out += "...";
            break;
        }
        // Where char is signed, a byte from 128 up is negative and would index before the start of
        // hex.
        const auto b = static_cast<unsigned char>(c);
        if (b >= 32 && b < 127 && !(escapeBackslash && b == '\\')) {
            out += c;
        } else {
            out += "\\x";
            out += hex[b >> 4];
            out += hex[b & 15];
        }
    }
    return out;
}

}  // namespace

void logEvent(std::string_view text) {
    char stamp[32];
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
    const std::string line = escaped(text, 1000, false);
    std::fprintf(stdout, "%s %s\n", stamp, line.c_str());
    std::fflush(stdout);
}

std::string logSafe(std::string_view text) {
    return escaped(text, 40, true);
}

}  // namespace server
