// A room's question file as `bbshost questions` reads and extends it, through the keyed layer
// (which waits while the running board writes): every question in number order, and new
// questions numbered as the sysop's editor numbers them. Failures come back as causes.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/server/questions/PackLint.h"

namespace packs {

// The board's data directory `dir` holds a bbshost.toml; false with `cause` otherwise.
bool isBoardDirectory(const std::string& dir, std::string& cause);

// Reads a room number 0..9 from text; false for anything else.
bool parseRoomNumber(const std::string& text, int& room);

// The path of room `room`'s question file in `dir`.
std::string roomFilePath(const std::string& dir, int room);

// Every question of the room, in number order. False with `cause` when the file is missing
// or the layer fails.
bool readRoomQuestions(const std::string& dir, int room, std::vector<RoomQuestion>& questions,
                       std::vector<std::string>* answers, std::string& cause);

// Appends questions to the room, each numbered one above the highest number at the moment it
// is stored (so questions the board adds meanwhile keep their numbers). `stored` is called
// after each with its number. Stops at the highest number there is (32767). Returns the count
// stored; `cause` is set when it stopped early.
int appendRoomQuestions(const std::string& dir, int room,
                        const std::vector<const PackEntry*>& entries,
                        const std::function<void(int number)>& stored, std::string& cause);

}  // namespace packs
