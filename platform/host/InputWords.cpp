// The line being served: its words (split at spaces, at most INPUT_WORD_LIMIT), the whole line
// again on request (rejoinInput), and its one-character commands.
#include <cctype>
#include <string>

#include "platform/host/HostState.h"

int16_t inputWordCount = 0;
char* inputWords[INPUT_WORD_LIMIT] = {};

namespace {

std::string typedLine;   // the line as typed
std::string wordBuffer;  // the line with a NUL after each word; inputWords point into it
std::string joinedLine;  // the line from its first word to the end of its last, for rejoinInput
char emptyWord[1] = {'\0'};
std::size_t commandCursor = 0;  // next character of typedLine for nextCommandChar

void clearWords() {
    inputWordCount = 0;
    for (char*& word : inputWords) word = emptyWord;
}

}  // namespace

namespace host::detail {

void resetInput() {
    typedLine.clear();
    wordBuffer.clear();
    joinedLine.clear();
    commandCursor = 0;
    clearWords();
}

void setInputLine(std::string_view line) {
    resetInput();
    typedLine.assign(line);
    wordBuffer = typedLine;
    std::size_t first = wordBuffer.find_first_not_of(' ');
    std::size_t last = wordBuffer.find_last_not_of(' ');
    if (first == std::string::npos) return;
    joinedLine = typedLine.substr(first, last - first + 1);
    wordBuffer.resize(last + 1);

    std::size_t pos = first;
    while (pos < wordBuffer.size()) {
        inputWords[inputWordCount++] = &wordBuffer[pos];
        if (inputWordCount == INPUT_WORD_LIMIT) break;  // the last word keeps the rest of the line
        std::size_t end = wordBuffer.find(' ', pos);
        if (end == std::string::npos) break;
        wordBuffer[end] = '\0';
        pos = wordBuffer.find_first_not_of(' ', end + 1);
    }
}

}  // namespace host::detail

void rejoinInput() {
    if (inputWordCount == 0) return;
    inputWords[0] = joinedLine.data();
}

void beginCommandChars() {
    commandCursor = 0;
}

char nextCommandChar() {
    while (commandCursor < typedLine.size() && typedLine[commandCursor] == ' ') ++commandCursor;
    if (commandCursor >= typedLine.size()) return 0;
    return static_cast<char>(std::toupper(static_cast<unsigned char>(typedLine[commandCursor++])));
}

int16_t commandCharsDone() {
    return typedLine.find_first_not_of(' ', commandCursor) == std::string::npos ? 1 : 0;
}
