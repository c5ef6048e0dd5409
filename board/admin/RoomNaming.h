// A room named after what was fetched into it: a name and a description made from a category
// of the Open Trivia Database ("Entertainment: Japanese Anime & Manga" is "Japanese Anime" /
// "Japanese Anime & Manga"), written into QZMOOT.MCV's room options when the room has no name.
#pragma once

#include <string>
#include <vector>

namespace server {

// What the game's room slot holds of a name and a description, in characters.
inline constexpr std::size_t ROOM_NAME_LIMIT = 14;
inline constexpr std::size_t ROOM_DESCRIPTION_LIMIT = 29;

// A room's name and description, board text within the limits.
struct RoomTitle {
    std::string name;
    std::string description;
};

// The title made of a category's name (UTF-8): the whole name where it fits, else the part
// after its "Group: ", cut at a word where that is still too long; characters the board lacks
// and control characters left out.
RoomTitle roomTitleOf(const std::string& category);

// Gives room `room` the title in DIR's QZMOOT.MCV (its name and description options) when it
// has no name yet; `named` says whether it was given. False with `cause` when the file cannot
// be read, is no valid message file or cannot be written.
bool nameUnnamedRoom(const std::string& dir, int room, const RoomTitle& title, bool& named,
                     std::string& cause);

// The game counts its named rooms and lists and lets callers join only that many, from room 0
// on: the rooms below `room` that have no name in DIR's QZMOOT.MCV, which keep `room` out of
// reach until they are named too. Empty when there are none or the file cannot be read.
std::vector<int> unnamedRoomsBelow(const std::string& dir, int room);

}  // namespace server
