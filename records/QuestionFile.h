// Writing a question file, one owner for every writer of it (QZLOAD, the sysop's online editor,
// the question packs of `bbshost questions`): new questions are numbered one above the highest
// number stored, up to HIGHEST_QUESTION_NUMBER, and a record's texts go into its fields through
// the one text-field writer. The routines work on the keyed layer's current file.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "records/QuestionRecord.h"
#include "records/QuizFiles.h"
#include "records/TextField.h"

// The highest number stored in the current question file (Get Last), 0 for an empty file.
inline int16_t highestQuestionNumber() {
    QuestionRecord last{};
    if (!keyed::obtain(&last, nullptr, QUESTION_KEY_NUMBER, GET_LAST)) return 0;
    return static_cast<int16_t>(last.number);
}

// How many more questions a file whose highest number is `highest` takes.
inline int questionNumbersLeft(int highest) {
    return std::max(HIGHEST_QUESTION_NUMBER - highest, 0);
}

// Puts the texts into the record's fields, each cut to its field (at most its size less the
// terminator) and the rest of the field zero, so no byte of an earlier text stays behind.
inline void putQuestionTexts(QuestionRecord& record, std::string_view question,
                             std::string_view answer) {
    putTextField(record.question, sizeof record.question, question.data(), question.size());
    putTextField(record.answer, sizeof record.answer, answer.data(), answer.size());
}

// A new question's record: `number` and the texts, every other byte zero.
inline QuestionRecord newQuestionRecord(int number, std::string_view question,
                                        std::string_view answer) {
    QuestionRecord record;
    std::memset(&record, 0, sizeof record);
    record.number = static_cast<int16_t>(number);
    putQuestionTexts(record, question, answer);
    return record;
}

// The text of a fixed-size field that may lack its terminator (a record written elsewhere).
inline std::string_view fieldText(const char* field, std::size_t size) {
    const void* end = std::memchr(field, '\0', size);
    return {field, end ? static_cast<std::size_t>(static_cast<const char*>(end) - field) : size};
}
