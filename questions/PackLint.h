// The checks of a question pack before anything is stored: texts a room cannot show, empty or
// control characters, duplicates within the pack and against the room, an answer given away
// by its question, and an answer that players could never type because it starts a command.
#pragma once

#include <string>
#include <vector>

#include "questions/PackFormats.h"

namespace packs {

// What a room shows: its GameSlot holds a question of 199 and an answer of 99 characters.
inline constexpr std::size_t QUESTION_CHARACTER_LIMIT = 199;
inline constexpr std::size_t ANSWER_CHARACTER_LIMIT = 99;

// A question already in the room (board text).
struct RoomQuestion {
    int number = 0;
    std::string question;
};

// Every problem of the entries, each naming its line, its entry and its item, and the check
// when `--keep` may set it aside. `roomQuestions` are the
// room's questions to check duplicates against (empty for a plain lint), `room` the room
// number for the texts (-1: none).
std::vector<PackProblem> lintEntries(const std::vector<PackEntry>& entries,
                                     const std::vector<RoomQuestion>& roomQuestions, int room);

// The names of the checks whose problems `--keep` may set aside for one import
// ("answer-in-question", "duplicate"); the others always leave their question out.
const std::vector<std::string>& keepableChecks();

// The question as compared for duplicates: case, blanks, punctuation and diacritics folded.
std::string foldedQuestion(const std::string& question);

}  // namespace packs
