// The import text's line reader: splits bytes into whole lines of any length. LF and CR LF end
// a line, every CR is dropped wherever it stands, a Ctrl-Z ends the text, and the last line may
// lack its line end. It reads from any byte source, so it is tested and fuzzed without files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace qzload {

inline constexpr char END_OF_TEXT = '\x1A';  // Ctrl-Z: nothing after it is read

// One line of the text, without its line end and without carriage returns.
struct TextLine {
    std::string text;        // the line's first keepLimit characters
    std::size_t length = 0;  // the line's full length in characters, which may exceed text.size()
    long number = 0;         // the line's number in the text, counting from 1
};

// Fills `buffer` with up to `capacity` bytes and returns how many it gave; 0 means the end.
using ByteSource = std::function<std::size_t(char* buffer, std::size_t capacity)>;

class LineReader {
public:
    // `keepLimit` bounds the characters kept per line, so one huge line costs no memory;
    // the full length is still counted.
    LineReader(ByteSource source, std::size_t keepLimit);

    // Reads the next line into `line`. Returns true with a line; false when the text has ended
    // before any character of a further line (a text ending with a line end yields no empty
    // line after it).
    bool next(TextLine& line);

private:
    bool fill();  // refills the buffer; false at the end of the source or after a Ctrl-Z

    ByteSource source_;
    std::size_t keepLimit_;
    std::vector<char> buffer_;
    std::size_t begin_ = 0;  // the next unread byte of buffer_
    std::size_t end_ = 0;    // one past the last valid byte of buffer_
    bool ended_ = false;     // the source is exhausted or a Ctrl-Z was seen
    long lineCount_ = 0;     // lines returned so far
};

// A byte source over bytes in memory, handing them out in pieces of at most `chunk` bytes.
ByteSource memorySource(std::string_view bytes, std::size_t chunk = 4096);

// Every line of `bytes`, each kept up to `keepLimit` characters.
std::vector<TextLine> splitLines(std::string_view bytes, std::size_t keepLimit = SIZE_MAX);

}  // namespace qzload
