// Between the pack format files: each format's reader and writer, and the helpers they share.
#pragma once

#include <string>
#include <string_view>

#include "questions/PackFormats.h"

namespace packs::detail {

// Adds an entry made of two UTF-8 texts, as board text; a character the board cannot hold is
// a problem of that entry.
void addEntry(PackRead& read, std::string_view question, std::string_view answer, long line);

// The text without blanks (spaces, tabs) at its ends.
std::string_view trimBlanks(std::string_view text);

// Board text as UTF-8.
std::string boardToUtf8(std::string_view board);

void readPairs(std::string_view utf8, PackRead& read);
void readSeparated(std::string_view utf8, char separator, PackRead& read);
void readBlocks(std::string_view utf8, PackRead& read);
void readCsv(std::string_view utf8, PackRead& read);
void readJson(std::string_view utf8, PackRead& read);

void writePairs(const std::vector<PackEntry>& entries, std::string& out,
                std::vector<PackProblem>& problems);
void writeSeparated(const std::vector<PackEntry>& entries, char separator, std::string& out,
                    std::vector<PackProblem>& problems);
void writeBlocks(const std::vector<PackEntry>& entries, std::string& out,
                 std::vector<PackProblem>& problems);
void writeCsv(const std::vector<PackEntry>& entries, std::string& out);
void writeJson(const std::vector<PackEntry>& entries, std::string& out);

}  // namespace packs::detail
