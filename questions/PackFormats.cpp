// The table of pack formats: names, the guess from a pack's first lines, and the dispatch to
// each format's reader and writer.
#include "questions/PackFormats.h"

#include <algorithm>

#include "importer/LineReader.h"
#include "questions/PackFormatsInternal.h"
#include "questions/PackText.h"

namespace packs {
namespace {

struct FormatEntry {
    PackFormat format;
    const char* name;
    char separator;  // of the one-line formats; 0 for the others
};

constexpr FormatEntry FORMATS[] = {
    {PackFormat::Pairs, "pairs", 0},         {PackFormat::Star, "star", '*'},
    {PackFormat::Backtick, "backtick", '`'}, {PackFormat::Pipe, "pipe", '|'},
    {PackFormat::Blocks, "blocks", 0},       {PackFormat::Csv, "csv", 0},
    {PackFormat::Json, "json", 0},
};

constexpr std::size_t GUESS_LINES = 20;

const FormatEntry& entryOf(PackFormat format) {
    for (const FormatEntry& entry : FORMATS)
        if (entry.format == format) return entry;
    return FORMATS[0];
}

std::string lowerCase(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

bool isBlockLabelLine(std::string_view line) {
    const std::string lower = lowerCase(detail::trimBlanks(line));
    for (const char* label : {"question:", "answer:", "category:", "author:"})
        if (lower.starts_with(label)) return true;
    return false;
}

bool isCsvHeader(std::string_view line) {
    const std::string lower = lowerCase(line);
    return lower.find(',') != std::string::npos && lower.find("question") != std::string::npos &&
           lower.find("answer") != std::string::npos;
}

}  // namespace

bool parsePackFormat(std::string_view name, PackFormat& format) {
    const std::string key = lowerCase(name);
    for (const FormatEntry& entry : FORMATS) {
        if (key == entry.name) {
            format = entry.format;
            return true;
        }
    }
    return false;
}

const char* packFormatName(PackFormat format) {
    return entryOf(format).name;
}

std::string packFormatNames() {
    std::string names;
    for (const FormatEntry& entry : FORMATS) {
        if (!names.empty()) names += '|';
        names += entry.name;
    }
    return names;
}

PackFormat guessPackFormat(std::string_view utf8, std::string& reason) {
    const std::size_t first = utf8.find_first_not_of(" \t\r\n");
    if (first != std::string_view::npos && utf8[first] == '[') {
        reason = "the text begins with '['";
        return PackFormat::Json;
    }
    std::vector<std::string> sample;
    for (const qzload::TextLine& line : qzload::splitLines(utf8.substr(0, 64 * 1024))) {
        if (detail::trimBlanks(line.text).empty()) continue;
        sample.push_back(line.text);
        if (sample.size() == GUESS_LINES) break;
    }
    if (sample.empty()) {
        reason = "the text has no lines";
        return PackFormat::Pairs;
    }
    if (isBlockLabelLine(sample.front())) {
        reason = "the first line begins with a label such as 'Question:'";
        return PackFormat::Blocks;
    }
    if (isCsvHeader(sample.front())) {
        reason = "the first line is a header naming question and answer";
        return PackFormat::Csv;
    }
    const FormatEntry* best = nullptr;
    long bestHolding = 0;
    for (const FormatEntry& entry : FORMATS) {
        if (entry.separator == 0) continue;
        const long holding = std::count_if(sample.begin(), sample.end(), [&](const std::string& l) {
            return l.find(entry.separator) != std::string::npos;
        });
        if (holding > bestHolding) best = &entry, bestHolding = holding;
    }
    // A separator on three lines in four makes its format, so that a few faulty lines are
    // reported as such instead of turning the pack into pairs.
    if (best != nullptr && bestHolding * 4 >= static_cast<long>(sample.size()) * 3) {
        const std::string separator = "'" + std::string(1, best->separator) + "'";
        reason = sample.size() == 1
                     ? "the only line holds " + separator
                     : std::to_string(bestHolding) + " of the first " +
                           std::to_string(sample.size()) + " lines hold " + separator;
        return best->format;
    }
    reason =
        "no separator stands on three lines in four, so the lines are question and answer pairs";
    return PackFormat::Pairs;
}

PackRead readPack(std::string_view utf8, PackFormat format) {
    PackRead read;
    const FormatEntry& entry = entryOf(format);
    switch (format) {
    case PackFormat::Pairs:
        detail::readPairs(utf8, read);
        break;
    case PackFormat::Star:
    case PackFormat::Backtick:
    case PackFormat::Pipe:
        detail::readSeparated(utf8, entry.separator, read);
        break;
    case PackFormat::Blocks:
        detail::readBlocks(utf8, read);
        break;
    case PackFormat::Csv:
        detail::readCsv(utf8, read);
        break;
    case PackFormat::Json:
        detail::readJson(utf8, read);
        break;
    }
    return read;
}

std::string writePack(const std::vector<PackEntry>& entries, PackFormat format,
                      std::vector<PackProblem>& problems) {
    std::string out;
    switch (format) {
    case PackFormat::Pairs:
        detail::writePairs(entries, out, problems);
        break;
    case PackFormat::Star:
    case PackFormat::Backtick:
    case PackFormat::Pipe:
        detail::writeSeparated(entries, entryOf(format).separator, out, problems);
        break;
    case PackFormat::Blocks:
        detail::writeBlocks(entries, out, problems);
        break;
    case PackFormat::Csv:
        detail::writeCsv(entries, out);
        break;
    case PackFormat::Json:
        detail::writeJson(entries, out);
        break;
    }
    return out;
}

namespace detail {

void addEntry(PackRead& read, std::string_view question, std::string_view answer, long line) {
    PackEntry entry;
    entry.line = line;
    const int lostInQuestion = toBoardText(question, entry.question);
    const int lostInAnswer = toBoardText(answer, entry.answer);
    const long index = static_cast<long>(read.entries.size());
    read.entries.push_back(std::move(entry));
    for (const auto& [lost, part] :
         {std::pair{lostInQuestion, "question"}, std::pair{lostInAnswer, "answer"}}) {
        if (lost == 0) continue;
        read.problems.push_back(
            {line, index,
             std::string("the ") + part + " holds " + std::to_string(lost) +
                 (lost == 1 ? " character" : " characters") +
                 " that the board's character set (CP437) lacks or that is not valid UTF-8"});
    }
}

std::string_view trimBlanks(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

std::string boardToUtf8(std::string_view board) {
    std::string out;
    fromBoardText(board, PackCharset::Utf8, out);
    return out;
}

}  // namespace detail
}  // namespace packs
