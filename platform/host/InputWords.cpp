// The line being served: its words (split at spaces, at most INPUT_WORD_LIMIT), the whole line
// again on request (rejoinInput), and its one-character commands. The line itself is kept in
// the host's context (HostState::input).
#include <cctype>
#include <string>

#include "platform/host/HostState.h"

namespace {

host::detail::InputLine& served() {
    return host::detail::state().input;
}

void clearWords() {
    inputWordCount = 0;
    for (char*& word : inputWords) word = served().emptyWord;
}

}  // namespace

namespace host::detail {

void resetInput() {
    InputLine& in = served();
    in.typed.clear();
    in.wordBuffer.clear();
    in.joined.clear();
    in.commandCursor = 0;
    clearWords();
}

void setInputLine(std::string_view line) {
    resetInput();
    InputLine& in = served();
    in.typed.assign(line);
    in.wordBuffer = in.typed;
    std::string& words = in.wordBuffer;
    std::size_t first = words.find_first_not_of(' ');
    std::size_t last = words.find_last_not_of(' ');
    if (first == std::string::npos) return;
    in.joined = in.typed.substr(first, last - first + 1);
    words.resize(last + 1);

    std::size_t pos = first;
    while (pos < words.size()) {
        inputWords[inputWordCount++] = &words[pos];
        if (inputWordCount == INPUT_WORD_LIMIT) break;  // the last word keeps the rest of the line
        std::size_t end = words.find(' ', pos);
        if (end == std::string::npos) break;
        words[end] = '\0';
        pos = words.find_first_not_of(' ', end + 1);
    }
}

}  // namespace host::detail

void rejoinInput() {
    if (inputWordCount == 0) return;
    inputWords[0] = served().joined.data();
}

void beginCommandChars() {
    served().commandCursor = 0;
}

char nextCommandChar() {
    host::detail::InputLine& in = served();
    while (in.commandCursor < in.typed.size() && in.typed[in.commandCursor] == ' ')
        ++in.commandCursor;
    if (in.commandCursor >= in.typed.size()) return 0;
    return static_cast<char>(
        std::toupper(static_cast<unsigned char>(in.typed[in.commandCursor++])));
}

int16_t commandCharsDone() {
    const host::detail::InputLine& in = served();
    return in.typed.find_first_not_of(' ', in.commandCursor) == std::string::npos ? 1 : 0;
}
