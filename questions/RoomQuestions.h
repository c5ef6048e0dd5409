// A room's question file as `bbshost questions` reads and extends it, through the keyed layer
// (which waits while the running board writes): every question in number order, and new
// questions numbered as every writer of a question file numbers them (records/QuestionFile.h).
// Failures come back as causes.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "questions/PackLint.h"

namespace packs {

// Reads a room number 0..9 from text; false for anything else.
bool parseRoomNumber(const std::string& text, int& room);

// The path of room `room`'s question file in `dir`.
std::string roomFilePath(const std::string& dir, int room);

// Every question of the room, in number order. False with `cause` when the file is missing
// or the layer fails.
bool readRoomQuestions(const std::string& dir, int room, std::vector<RoomQuestion>& questions,
                       std::vector<std::string>* answers, std::string& cause);

// Appends questions to the room in one transaction of the keyed layer, numbered from one above
// the highest number in the file when it begins: all of them are stored or none (a failure, or
// a process killed midway, leaves the room as it was). Only as many as the room holds are taken,
// the first ones. While it runs the room's file is held for writing: the board's editor waits
// for it. `storing` is called before the end with each question's number. Returns the count
// stored; 0 with `cause` set when the layer failed.
int appendRoomQuestions(const std::string& dir, int room,
                        const std::vector<const PackEntry*>& entries,
                        const std::function<void(int number)>& storing, std::string& cause);

}  // namespace packs
