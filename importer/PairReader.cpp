// Question and answer pairs from the import text, with the reasons a pair is not stored.
#include "importer/PairReader.h"

#include <cstdio>

namespace qzload {

// Groups lines two at a time and tells which pairs cannot be stored. PairReader::next takes
// question and answer in turn from one LineReader, and pairFaults then judges the finished pair,
// so an overlong line is still consumed and does not shift the pairs after it. isTrailingBlank
// singles out the blank leftover line, which pairFaults reports like any other fault.
PairReader::PairReader(ByteSource source) : lines_(std::move(source), IMPORT_QUESTION_LIMIT) {}

bool PairReader::next(LinePair& pair) {
    if (!lines_.next(pair.question)) return false;
    pair.complete = lines_.next(pair.answer);
    if (!pair.complete) {
        pair.answer.text.clear();
        pair.answer.length = 0;
        // LineReader::next leaves the old number in a line it cannot fill, so a reused LinePair
        // would otherwise keep the previous answer's number.
        pair.answer.number = 0;
    }
    return true;
}

namespace {

std::string lineTooLong(const TextLine& line, const char* what, std::size_t limit) {
    char text[160];
    std::snprintf(text, sizeof text, "line %ld: the %s is %zu characters long, more than %zu",
                  line.number, what, line.length, limit);
    return text;
}

std::string loneLine(const TextLine& line) {
    char text[160];
    if (line.length == 0)
        std::snprintf(text, sizeof text, "line %ld: a blank line after the last pair", line.number);
    else
        std::snprintf(text, sizeof text, "line %ld: a question line with no answer line after it",
                      line.number);
    return text;
}

}  // namespace

std::vector<std::string> pairFaults(const LinePair& pair) {
    if (!pair.complete) return {loneLine(pair.question)};
    std::vector<std::string> faults;
    // The test uses length, not text.size(), because text is cut at the reader's keep limit and
    // would hide the excess.
    if (pair.question.length > IMPORT_QUESTION_LIMIT)
        faults.push_back(lineTooLong(pair.question, "question", IMPORT_QUESTION_LIMIT));
    if (pair.answer.length > IMPORT_ANSWER_LIMIT)
        faults.push_back(lineTooLong(pair.answer, "answer", IMPORT_ANSWER_LIMIT));
    return faults;
}

bool isTrailingBlank(const LinePair& pair) {
    return !pair.complete && pair.question.length == 0;
}

}  // namespace qzload
