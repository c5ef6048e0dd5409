// The importer's console texts.
#include "importer/Console.h"

#include <unistd.h>

#include <cstdio>

namespace qzload {

namespace {

// Writes the importer's messages through C stdio, with fixed texts held as line tables and the
// rest built from printf formats. Progress goes to standard output, while warnings, errors and the
// closing summary go through errorStream(), which flushes that output first.
constexpr const char* BANNER[] = {
    "QZLOAD\n",
    "Quizmoot question importer\n",
    "Appends question and answer line pairs to a Quizmoot question file.\n",
    "\n",
};

constexpr const char* USAGE[] = {
    "Syntax is:\n\n",
    "QZLOAD <import.TXT> <file.DAT>\n\n",
    "Where\n",
    "<import.TXT> is the text file with Quizmoot questions and answers\n",
    "<file.DAT>   is the question file to import into\n\n",
};

// Takes the table by reference, so the loop knows its length; fputs adds no newline, so each entry
// carries its own.
void printLines(const auto& lines) {
    for (const char* line : lines) std::fputs(line, stdout);
}

// Standard error after everything written so far to standard output, so that both read in
// order when they go to the same place.
std::FILE* errorStream() {
    // Standard output is fully buffered in a pipe or file, so without this flush a warning could
    // appear ahead of earlier progress lines.
    std::fflush(stdout);
    return stderr;
}

}  // namespace

void clearScreenIfTerminal() {
    // Moves the cursor home, then erases the whole screen.
    if (isatty(STDOUT_FILENO)) std::fputs("\x1b[H\x1b[2J", stdout);
}

void printBanner() {
    printLines(BANNER);
}

void printUsage() {
    printLines(USAGE);
}

void printOpening(const std::string& textFile, const std::string& questionFile) {
    std::printf("Importing questions from %s into %s\n", textFile.c_str(), questionFile.c_str());
}

void printImporting(int number) {
    std::printf("Importing question #%d\n", number);
}

void warnNotImported(const std::string& reason) {
    std::fprintf(errorStream(), "QZLOAD: warning: %s; not imported\n", reason.c_str());
}

void noteIgnored(const std::string& reason) {
    std::fprintf(errorStream(), "QZLOAD: warning: %s; ignored\n", reason.c_str());
}

void printSummary(int imported, int skipped) {
    std::fprintf(errorStream(),
                 "QZLOAD: %d question(s) imported, %d left out (see the warnings above)\n",
                 imported, skipped);
}

// `action` must be a bare verb, since it completes "cannot ... the text file".
void reportTextFileError(const std::string& textFile, const char* action, const char* reason) {
    std::fprintf(errorStream(), "QZLOAD: cannot %s the text file %s: %s\n", action,
                 textFile.c_str(), reason);
}

void reportQuestionFileFull(const std::string& questionFile, long lineNumber, int highest) {
    // `highest` is printed before `lineNumber`, unlike the parameter order; %d and %ld must keep
    // matching their types.
    std::fprintf(errorStream(),
                 "QZLOAD: %s already holds question #%d, the highest number a question can "
                 "have; stopped at line %ld, nothing from there on is imported\n",
                 questionFile.c_str(), highest, lineNumber);
}

}  // namespace qzload
