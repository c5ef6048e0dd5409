// The record of a question file: one question with its answer, numbered 1..N in its file.
#pragma once

#include <cstddef>

#include "records/LittleEndian.h"

struct QuestionRecord {
    Le16 number;         // the question's number in its file, 1..N without gaps; key 0
    char question[200];  // NUL-terminated question text, at most a writer's question limit
    char answer[198];    // NUL-terminated answer text, at most a writer's answer limit
};

inline constexpr int16_t QUESTION_RECORD_LENGTH = 400;

// The highest number a question can carry (the key is a signed 16-bit integer): a file that
// holds it takes no further question.
inline constexpr int16_t HIGHEST_QUESTION_NUMBER = 32767;

// The longest texts each writer stores, in characters before the terminator. A room holds its
// open question in 200 bytes and the answer in 100, so the online editor takes at most 199 and
// 99 characters; the importer keeps one character of room below each.
inline constexpr std::size_t EDITOR_QUESTION_LIMIT = 199;
inline constexpr std::size_t EDITOR_ANSWER_LIMIT = 99;
inline constexpr std::size_t IMPORT_QUESTION_LIMIT = 198;
inline constexpr std::size_t IMPORT_ANSWER_LIMIT = 98;

static_assert(EDITOR_QUESTION_LIMIT < sizeof(QuestionRecord::question));
static_assert(EDITOR_ANSWER_LIMIT < sizeof(QuestionRecord::answer));
static_assert(IMPORT_QUESTION_LIMIT < EDITOR_QUESTION_LIMIT);
static_assert(IMPORT_ANSWER_LIMIT < EDITOR_ANSWER_LIMIT);

static_assert(sizeof(QuestionRecord) == QUESTION_RECORD_LENGTH);
static_assert(offsetof(QuestionRecord, number) == 0);
static_assert(offsetof(QuestionRecord, question) == 2);
static_assert(offsetof(QuestionRecord, answer) == 202);
