// One import run: open the question file, take the highest number, read the text file pair by
// pair and insert one committed record per pair.
#include "importer/QuestionImport.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "importer/Console.h"
#include "importer/FatalReport.h"
#include "importer/PairReader.h"
#include "importer/QuestionRecordOfPair.h"
#include "records/QuestionFile.h"
#include "records/QuizFiles.h"

namespace qzload {

namespace {

// The state of a run between its pairs.
struct ImportRun {
    const std::string& questionFile;
    int nextNumber = 1;  // the number the next stored question takes
    int imported = 0;    // questions inserted
    int skipped = 0;     // pairs or lone question lines left out
};

// A byte source over an open text file; a read error is kept in `readError`.
ByteSource fileSource(std::FILE* file, int& readError) {
    return [file, &readError](char* buffer, std::size_t capacity) {
        const std::size_t n = std::fread(buffer, 1, capacity, file);
        if (n == 0 && std::ferror(file)) readError = errno;
        return n;
    };
}

enum class PairOutcome { Continue, Full };

// Stores one pair, or tells why it is left out. Returns Full when the file has no number left.
PairOutcome importPair(ImportRun& run, const LinePair& pair) {
    const auto faults = pairFaults(pair);
    if (isTrailingBlank(pair)) {
        noteIgnored(faults.front());
        return PairOutcome::Continue;
    }
    if (!faults.empty()) {
        for (const auto& fault : faults) warnNotImported(fault);
        ++run.skipped;
        return PairOutcome::Continue;
    }
    if (questionNumbersLeft(run.nextNumber - 1) == 0) {
        reportQuestionFileFull(run.questionFile, pair.question.number, HIGHEST_QUESTION_NUMBER);
        return PairOutcome::Full;
    }
    printImporting(run.nextNumber);
    const QuestionRecord record = makeQuestionRecord(run.nextNumber, pair);
    keyed::insert(&record);
    ++run.nextNumber;
    ++run.imported;
    return PairOutcome::Continue;
}

}  // namespace

int importQuestions(const std::string& textFile, const std::string& questionFile) {
    printOpening(textFile, questionFile);
    keyed::KeyedFile file = keyed::open(questionFile.c_str(), QUESTION_RECORD_LENGTH);
    if (!file) fatalReport("OPEN", keyed::lastStatus(), questionFile.c_str());

    ImportRun run{questionFile};
    run.nextNumber = highestQuestionNumber() + 1;

    std::FILE* text = std::fopen(textFile.c_str(), "rb");
    if (!text) {
        const int openError = errno;
        keyed::close(file);
        reportTextFileError(textFile, "open", std::strerror(openError));
        return EXIT_INCOMPLETE;
    }

    int readError = 0;
    PairReader pairs(fileSource(text, readError));
    LinePair pair;
    bool full = false;
    while (!full && pairs.next(pair)) full = importPair(run, pair) == PairOutcome::Full;
    std::fclose(text);
    keyed::close(file);

    if (readError != 0) {
        reportTextFileError(textFile, "read", std::strerror(readError));
        return EXIT_INCOMPLETE;
    }
    if (full) return EXIT_INCOMPLETE;
    if (run.skipped > 0) {
        printSummary(run.imported, run.skipped);
        return EXIT_INCOMPLETE;
    }
    return EXIT_IMPORTED;
}

}  // namespace qzload
