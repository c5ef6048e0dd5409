// The names, keys and record-manager operations of the quiz's keyed files.
#pragma once

#include <cstdint>

#include "platform/keyed/KeyedFile.h"
#include "records/PlayerRecord.h"
#include "records/QuestionRecord.h"

inline constexpr int16_t ROOM_COUNT = 10;

// The question file of room g (0..9): "QZMOOT00.DAT" .. "QZMOOT09.DAT".
inline constexpr char QUESTION_FILE_NAMES[ROOM_COUNT][13] = {
    "QZMOOT00.DAT", "QZMOOT01.DAT", "QZMOOT02.DAT", "QZMOOT03.DAT", "QZMOOT04.DAT",
    "QZMOOT05.DAT", "QZMOOT06.DAT", "QZMOOT07.DAT", "QZMOOT08.DAT", "QZMOOT09.DAT"};
inline constexpr const char* questionFileName(int room) {
    return QUESTION_FILE_NAMES[room];
}

inline constexpr char PLAYER_FILE_NAME[] = "QZMOOTPL.DAT";

// The title under which a host that runs the quiz module reports a fatal record-manager
// failure on these files.
inline constexpr char KEYED_FAILURE_TITLE[] = "QUIZMOOT keyed file error";

// Key numbers.
inline constexpr int16_t QUESTION_KEY_NUMBER = 0;  // QuestionRecord.number, unique
inline constexpr int16_t PLAYER_KEY_USER_ID = 0;   // PlayerRecord.userId, unique
inline constexpr int16_t PLAYER_KEY_TOTAL =
    1;  // PlayerRecord.total, duplicates ordered by position

// The record-manager operations the quiz uses.
inline constexpr int16_t GET_EQUAL = keyed::OP_GET_EQUAL;                                      // 5
inline constexpr int16_t GET_LAST = keyed::OP_GET_LAST;                                        // 13
inline constexpr int16_t GET_PREVIOUS_KEY_ONLY = keyed::OP_GET_PREVIOUS + keyed::OP_KEY_ONLY;  // 57

static_assert(GET_EQUAL == 5 && GET_LAST == 13 && GET_PREVIOUS_KEY_ONLY == 57);

// The key definitions with which the quiz's files are created.
inline const keyed::KeySpec QUESTION_FILE_KEYS[] = {
    {offsetof(QuestionRecord, number), 2, keyed::KeyType::Int16, false, false},
};
inline const keyed::KeySpec PLAYER_FILE_KEYS[] = {
    {offsetof(PlayerRecord, userId), 30, keyed::KeyType::Text, false, true},
    {offsetof(PlayerRecord, total), 4, keyed::KeyType::Int32, true, false},
};
