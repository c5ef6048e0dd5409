// Fuzzes the import text's line and pair reading: any bytes, read in any chunking, with line
// ends written as LF or CR LF, give the lines of a plain reference split, and the pairs are
// always consecutive lines, so an over-long line never puts the pairs out of step. The record
// of every pair holds its texts up to their first NUL, and zeros behind them.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "importer/LineReader.h"
#include "importer/PairReader.h"
#include "importer/QuestionRecordOfPair.h"

namespace {

constexpr std::size_t KEEP = IMPORT_QUESTION_LIMIT;

void require(bool condition) {
    if (!condition) std::abort();
}

// The lines by the rules stated plainly: cut at Ctrl-Z, drop every CR, split at LF, and no
// line after a final LF.
std::vector<std::string> referenceLines(std::string_view bytes) {
    bytes = bytes.substr(0, bytes.find(qzload::END_OF_TEXT));
    std::string text;
    for (char c : bytes)
        if (c != '\r') text.push_back(c);
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

std::vector<qzload::TextLine> readLines(std::string_view bytes, std::size_t chunk) {
    qzload::LineReader reader(qzload::memorySource(bytes, chunk), KEEP);
    std::vector<qzload::TextLine> lines;
    qzload::TextLine line;
    while (reader.next(line)) lines.push_back(line);
    require(!reader.next(line));
    return lines;
}

void requireMatches(const std::vector<qzload::TextLine>& lines,
                    const std::vector<std::string>& reference) {
    require(lines.size() == reference.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        require(lines[i].number == static_cast<long>(i + 1));
        require(lines[i].length == reference[i].size());
        require(lines[i].text == reference[i].substr(0, KEEP));
    }
}

// The same text with every LF written as CR LF and a CR put in after every seventh byte.
std::string rejoined(std::string_view bytes) {
    std::string text;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\n') text.push_back('\r');
        text.push_back(bytes[i]);
        if (i % 7 == 6) text.push_back('\r');
    }
    return text;
}

// A record's text field as the importer writes it: the text up to its first NUL (cut to the
// field), then zeros to the field's end.
void requireStoredText(const char* field, std::size_t size, const std::string& text) {
    const std::size_t length = std::min({text.find('\0'), text.size(), size - 1});
    require(std::memcmp(field, text.data(), length) == 0);
    for (std::size_t i = length; i < size; ++i) require(field[i] == '\0');
}

void requirePairsInStep(std::string_view bytes, const std::vector<std::string>& reference) {
    qzload::PairReader reader(qzload::memorySource(bytes, 4096));
    qzload::LinePair pair;
    std::size_t next = 0;  // index of the reference line the next question must be
    while (reader.next(pair)) {
        require(next < reference.size());
        require(pair.question.number == static_cast<long>(next + 1));
        require(pair.question.length == reference[next].size());
        require(pair.complete == (next + 1 < reference.size()));
        const QuestionRecord record = qzload::makeQuestionRecord(static_cast<int>(next), pair);
        require(record.number == static_cast<int16_t>(next));
        requireStoredText(record.question, sizeof record.question, pair.question.text);
        requireStoredText(record.answer, sizeof record.answer, pair.answer.text);
        const auto faults = qzload::pairFaults(pair);
        if (pair.complete) {
            require(pair.answer.number == static_cast<long>(next + 2));
            require(pair.answer.length == reference[next + 1].size());
            const std::size_t expectedFaults =
                (pair.question.length > IMPORT_QUESTION_LIMIT ? 1u : 0u) +
                (pair.answer.length > IMPORT_ANSWER_LIMIT ? 1u : 0u);
            require(faults.size() == expectedFaults);
        } else {
            require(faults.size() == 1);
        }
        next += 2;
    }
    require(next >= reference.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto reference = referenceLines(bytes);
    const std::size_t chunk = size == 0 ? 1 : 1 + data[0] % 17;

    requireMatches(readLines(bytes, 4096), reference);
    requireMatches(readLines(bytes, chunk), reference);
    const std::string crlf = rejoined(bytes);
    requireMatches(readLines(crlf, chunk), reference);
    const std::string withTail = std::string(bytes) +
                                 "\x1A"
                                 "Q\nA\n";
    requireMatches(readLines(withTail, 4096), reference);
    requirePairsInStep(bytes, reference);
    return 0;
}
