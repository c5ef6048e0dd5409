// The question record that the importer stores for one pair of lines.
#pragma once

#include "importer/PairReader.h"
#include "records/QuestionRecord.h"

namespace qzload {

// The record of one pair: zero throughout, then the number and the two texts, each ending at
// its first NUL byte, so every byte behind the terminators is zero.
QuestionRecord makeQuestionRecord(int number, const LinePair& pair);

}  // namespace qzload
