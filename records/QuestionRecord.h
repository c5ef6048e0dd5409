// The record of a question file: one question with its answer, numbered 1..N in its file.
#pragma once

#include <cstddef>

#include "records/LittleEndian.h"

struct QuestionRecord {
    Le16 number;         // the question's number in its file, 1..N without gaps; key 0
    char question[200];  // NUL-terminated question text; writers keep it to at most 199 characters
    char answer[198];    // NUL-terminated answer text; writers keep it to at most 99 characters
};

inline constexpr int16_t QUESTION_RECORD_LENGTH = 400;

static_assert(sizeof(QuestionRecord) == QUESTION_RECORD_LENGTH);
static_assert(offsetof(QuestionRecord, number) == 0);
static_assert(offsetof(QuestionRecord, question) == 2);
static_assert(offsetof(QuestionRecord, answer) == 202);
