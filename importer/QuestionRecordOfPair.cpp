// The question record of one pair: see QuestionRecordOfPair.h.
#include "importer/QuestionRecordOfPair.h"

#include "records/QuestionFile.h"

namespace qzload {

QuestionRecord makeQuestionRecord(int number, const LinePair& pair) {
    return newQuestionRecord(number, pair.question.text, pair.answer.text);
}

}  // namespace qzload
