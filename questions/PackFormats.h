// The formats of question packs, read and written by `bbshost questions`: the importer's line
// pairs, one-line formats with a separator, blocks of labelled lines, CSV and JSON. Readers
// take the pack as UTF-8 and give board text; writers take board text and give UTF-8.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace packs {

enum class PackFormat : uint8_t { Pairs, Star, Backtick, Pipe, Blocks, Csv, Json };

// A question and its answer as the board stores them (CP437), with the line it starts on.
struct PackEntry {
    std::string question;
    std::string answer;
    long line = 0;
};

// A problem found in a pack: its line (0 for the whole pack), the entry it concerns (an index
// into the entries, or NO_ENTRY when the text made no entry) and a sentence.
inline constexpr long NO_ENTRY = -1;
struct PackProblem {
    long line = 0;
    long entry = NO_ENTRY;
    std::string text;
};

// What reading a pack gave. `readable` is false when the pack as a whole could not be read
// (no CSV header with question and answer, broken JSON, ...): `cause` says why.
struct PackRead {
    std::vector<PackEntry> entries;
    std::vector<PackProblem> problems;
    bool readable = true;
    std::string cause;
};

// "pairs", "star", ... for people and for --format; false for another name ("auto" too).
bool parsePackFormat(std::string_view name, PackFormat& format);
const char* packFormatName(PackFormat format);
// The names joined with "|", for usage texts.
std::string packFormatNames();

// The format of a pack guessed from its first lines (UTF-8), and a sentence saying why.
PackFormat guessPackFormat(std::string_view utf8, std::string& reason);

// Reads a pack of the given format from UTF-8 text.
PackRead readPack(std::string_view utf8, PackFormat format);

// Writes entries in a format, as UTF-8 text. An entry the format cannot carry unchanged (its
// separator in an answer, blanks at the ends of a trimmed text) is left out with a problem
// naming it by its `line` field (the question number on export).
std::string writePack(const std::vector<PackEntry>& entries, PackFormat format,
                      std::vector<PackProblem>& problems);

}  // namespace packs
