// The commands' error lines.
#include "board/admin/CommandMessage.h"

#include <cstdio>

namespace server {

// Judges only the last character: "No DIR given" gains a full stop, "Sure?" stays, and empty text
// becomes ".", which tellError then prints.
std::string asSentence(std::string text) {
    if (text.empty() || (text.back() != '.' && text.back() != '!' && text.back() != '?')) {
        text += '.';
    }
    return text;
}

void tellError(const char* command, const std::string& text) {
    std::fprintf(stderr, "%s: %s\n", command, asSentence(text).c_str());
}

}  // namespace server
