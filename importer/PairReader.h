// Question and answer pairs from the import text: each question line is paired with the line
// after it, and a pair whose line is too long is named with its reason instead of being put out
// of step, so every later pair still pairs the lines the sysop wrote together.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "importer/LineReader.h"
#include "records/QuestionRecord.h"

namespace qzload {

// The longest lines stored are IMPORT_QUESTION_LIMIT and IMPORT_ANSWER_LIMIT (records/), not
// counting the line end.

// A question line and the answer line after it. `complete` is false for a last question line
// that has no answer line after it; `answer` is then empty.
struct LinePair {
    TextLine question;
    TextLine answer;
    bool complete = false;
};

class PairReader {
public:
    explicit PairReader(ByteSource source);

    // Reads the next pair. Returns false when the text has ended before a further question line.
    bool next(LinePair& pair);

private:
    LineReader lines_;
};

// Why a pair is not stored: one sentence per reason, each naming its line number; empty when the
// pair is to be stored. A lone blank line at the end is reported too (see isTrailingBlank).
std::vector<std::string> pairFaults(const LinePair& pair);

// True for the harmless lone line: a blank last line after the last pair.
bool isTrailingBlank(const LinePair& pair);

}  // namespace qzload
