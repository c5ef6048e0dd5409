// Between the pack format files: each format's reader and writer, and the helpers they share.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "questions/PackFormats.h"

namespace packs::detail {

// The texts of one question as a pack gives them (UTF-8), before they become board text.
struct EntryTexts {
    std::string question;
    std::string answer;
    std::vector<std::string> alternates;  // further accepted answers, in the pack's order
    QuestionKind kind = QuestionKind::Plain;
    long item = 0;
};

// Adds an entry made of UTF-8 texts, as board text; a character the board cannot hold is a
// problem of that entry. Alternates are trimmed; empty ones and repeats of the answer or of
// an earlier alternate (letter case aside) are dropped.
void addEntry(PackRead& read, const EntryTexts& texts, long line);
void addEntry(PackRead& read, std::string_view question, std::string_view answer, long line);

// The text without blanks (spaces, tabs) at its ends.
std::string_view trimBlanks(std::string_view text);

// The text in lower case (ASCII letters only).
std::string lowerCase(std::string_view text);

// Board text as UTF-8.
std::string boardToUtf8(std::string_view board);

// "1 line", "3 lines": a count with its noun.
std::string countText(long count, const std::string& noun);

// Reads the rows of CSV-quoted text with libcsv, each with the line it begins on. False with
// `cause` (naming the line) when the quoting is broken (`strict`: any quote out of place).
using CsvRowHandler = std::function<void(const std::vector<std::string>& fields, long line)>;
bool readCsvRows(std::string_view utf8, unsigned char delimiter, bool strict,
                 const CsvRowHandler& row, std::string& cause);

// Adds the entry of a row whose question and answer stand in the given columns (from 1); a
// row too short for them is a problem.
void addColumnsEntry(const std::vector<std::string>& fields, long line, std::size_t question,
                     std::size_t answer, PackRead& read);

// "# questions 1 to 120: Questions from ..." for each run of entries (numbered by their `line`)
// that share a credit; empty when none has one.
std::string creditComments(const std::vector<PackEntry>& entries);

void readPairs(std::string_view utf8, PackRead& read);
void readSeparated(std::string_view utf8, char separator, const PackOptions& options,
                   PackRead& read);
void readBlocks(std::string_view utf8, PackRead& read);
void readCsv(std::string_view utf8, const PackOptions& options, PackRead& read);
void readJson(std::string_view utf8, PackRead& read);
void readYaml(std::string_view utf8, PackRead& read);
void readChoices(std::string_view utf8, const PackOptions& options, PackRead& read);
void readTsv(std::string_view utf8, const PackOptions& options, PackRead& read);

void writePairs(const std::vector<PackEntry>& entries, std::string& out,
                std::vector<PackProblem>& problems);
void writeSeparated(const std::vector<PackEntry>& entries, char separator,
                    const PackOptions& options, std::string& out,
                    std::vector<PackProblem>& problems);
void writeBlocks(const std::vector<PackEntry>& entries, std::string& out,
                 std::vector<PackProblem>& problems);
void writeCsv(const std::vector<PackEntry>& entries, std::string& out);
void writeJson(const std::vector<PackEntry>& entries, std::string& out);
void writeYaml(const std::vector<PackEntry>& entries, std::string& out,
               std::vector<PackProblem>& problems);
void writeOpenTdb(const std::vector<PackEntry>& entries, std::string& out);
void writeChoices(const std::vector<PackEntry>& entries, std::string& out,
                  std::vector<PackProblem>& problems);
void writeTsv(const std::vector<PackEntry>& entries, std::string& out,
              std::vector<PackProblem>& problems);

}  // namespace packs::detail
