// The question record of one pair: see QuestionRecordOfPair.h.
#include "importer/QuestionRecordOfPair.h"

#include <cstring>

#include "records/TextField.h"

namespace qzload {

// Builds the fixed-size record for a pair by clearing it first and then filling in the number and
// both texts.
QuestionRecord makeQuestionRecord(int number, const LinePair& pair) {
    QuestionRecord record;
    std::memset(&record, 0, sizeof record);
    // The cast narrows to 16 bits, so the caller must pass a number that fits; importPair checks
    // HIGHEST_QUESTION_NUMBER beforehand.
    record.number = static_cast<int16_t>(number);
    putTextField(record.question, sizeof record.question, pair.question.text.c_str(),
                 pair.question.text.size());
    putTextField(record.answer, sizeof record.answer, pair.answer.text.c_str(),
                 pair.answer.text.size());
    return record;
}

}  // namespace qzload
