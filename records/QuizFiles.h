// The quiz's keyed files: their names, keys and record-manager operations, and the routines that
// make them empty. Every program that makes or opens them (the module, QZLOAD,
// keyfile, bbshost init, the tests) takes these facts from here.
#pragma once

#include <array>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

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

// The module's message file (its options and texts, which the sysop edits) and its description.
inline constexpr char MESSAGE_FILE_NAME[] = "QZMOOT.MCV";
inline constexpr char MODULE_DESCRIPTION_FILE_NAME[] = "QZMOOT.MDF";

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

// Make one empty question file / player file at `path` with the quiz's record length and keys.
// An existing file is refused; false with the keyed layer's cause.
inline bool createQuestionFile(const std::string& path, std::string& cause) {
    return keyed::createFile(path, QUESTION_RECORD_LENGTH,
                             {std::begin(QUESTION_FILE_KEYS), std::end(QUESTION_FILE_KEYS)}, cause);
}
inline bool createPlayerFile(const std::string& path, std::string& cause) {
    return keyed::createFile(path, PLAYER_RECORD_LENGTH,
                             {std::begin(PLAYER_FILE_KEYS), std::end(PLAYER_FILE_KEYS)}, cause);
}

// One of the quiz's keyed files: its name and the routine that makes it.
struct QuizFile {
    const char* name;
    bool (*create)(const std::string& path, std::string& cause);
};

// The eleven files: the question files of rooms 0 .. 9, then the player file.
inline constexpr int QUIZ_FILE_COUNT = ROOM_COUNT + 1;
inline constexpr std::array<QuizFile, QUIZ_FILE_COUNT> QUIZ_FILES = [] {
    std::array<QuizFile, QUIZ_FILE_COUNT> files{};
    for (int room = 0; room < ROOM_COUNT; ++room)
        files[room] = {questionFileName(room), createQuestionFile};
    files[ROOM_COUNT] = {PLAYER_FILE_NAME, createPlayerFile};
    return files;
}();

// Makes all eleven, empty, in `folder`, in the order of QUIZ_FILES. Stops at the first that
// cannot be made, with the keyed layer's cause; `made` receives the path of each file made,
// also on failure, so that a caller can take them away again.
inline bool createQuizFiles(const std::string& folder, std::vector<std::string>& made,
                            std::string& cause) {
    for (const QuizFile& file : QUIZ_FILES) {
        const std::string path = folder + "/" + file.name;
        if (!file.create(path, cause)) return false;
        made.push_back(path);
    }
    return true;
}
