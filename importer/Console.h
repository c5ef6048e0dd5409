// The importer's console: banner, usage text, progress lines on standard output; warnings and
// errors on standard error, so the progress can be piped on its own.
#pragma once

#include <cstddef>
#include <string>

namespace qzload {

// Clears the screen, but only when standard output is a terminal, so QZLOAD works in a pipe.
void clearScreenIfTerminal();

void printBanner();
void printUsage();

// "Importing questions from %s into %s\n", once before the question file is opened.
void printOpening(const std::string& textFile, const std::string& questionFile);

// "Importing question #%d\n", once for each question before it is inserted.
void printImporting(int number);

// A pair or line that is not imported, and why; `reason` names its line.
void warnNotImported(const std::string& reason);

// A harmless lone line that is ignored; `reason` names its line.
void noteIgnored(const std::string& reason);

// The closing line of an import that left something out.
void printSummary(int imported, int skipped);

// The text file could not be opened or read; nothing more is imported.
void reportTextFileError(const std::string& textFile, const char* action, const char* reason);

// The question file already holds the highest question number; `lineNumber` is the first
// question line not imported.
void reportQuestionFileFull(const std::string& questionFile, long lineNumber, int highest);

}  // namespace qzload
