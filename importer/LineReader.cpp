// The import text's line reader: whole lines from a byte source, LF or CR LF ended, CRs
// dropped, Ctrl-Z ending the text.
#include "importer/LineReader.h"

#include <algorithm>
#include <cstring>

namespace qzload {

namespace {
// Turns chunks from a byte source into numbered lines. LineReader pulls bytes through fill() into
// one buffer that successive next() calls share, so a line may begin in one chunk and finish in a
// later one. memorySource supplies such chunks from memory, and splitLines joins the two to return
// a whole text at once.
constexpr std::size_t BUFFER_SIZE = 64 * 1024;
}

LineReader::LineReader(ByteSource source, std::size_t keepLimit)
    : source_(std::move(source)), keepLimit_(keepLimit), buffer_(BUFFER_SIZE) {}

bool LineReader::fill() {
    if (ended_) return false;
    begin_ = 0;
    end_ = source_(buffer_.data(), buffer_.size());
    if (end_ == 0) ended_ = true;
    return end_ != 0;
}

bool LineReader::next(TextLine& line) {
    line.text.clear();
    line.length = 0;
    bool started = false;  // a character of this line (its LF included) has been read
    for (;;) {
        if (begin_ == end_ && !fill()) break;
        const char c = buffer_[begin_++];
        if (c == '\r') continue;
        if (c == END_OF_TEXT) {
            ended_ = true;
            // Dropping the unread rest of the buffer sends the following call to fill(), where
            // ended_ stops it before the source is asked again.
            begin_ = end_;
            break;
        }
        started = true;
        if (c == '\n') {
            line.number = ++lineCount_;
            return true;
        }
        if (line.text.size() < keepLimit_) line.text.push_back(c);
        ++line.length;
    }
    // "a\nb" yields its second line through here, but "a\n" does not; a lone CR before the end
    // starts no line either.
    if (!started) return false;
    line.number = ++lineCount_;
    return true;
}

// The returned source holds only a view, so the bytes must outlive it. A chunk of 0 is raised to
// 1, because a return of 0 would mean the end.
ByteSource memorySource(std::string_view bytes, std::size_t chunk) {
    chunk = std::max<std::size_t>(chunk, 1);
    return [bytes, chunk](char* buffer, std::size_t capacity) mutable {
        const std::size_t n = std::min({bytes.size(), capacity, chunk});
        if (n != 0) std::memcpy(buffer, bytes.data(), n);
        bytes.remove_prefix(n);
        return n;
    };
}

std::vector<TextLine> splitLines(std::string_view bytes, std::size_t keepLimit) {
    LineReader reader(memorySource(bytes), keepLimit);
    std::vector<TextLine> lines;
    TextLine line;
    while (reader.next(line)) lines.push_back(line);
    return lines;
}

}  // namespace qzload
