// The user-ID of a door caller: the name under which the game shows and scores a caller whom
// another board sent. "ALIAS@BOARD" (at most 29 characters: the game's user-ID field is 30
// bytes with its terminator) can never be a local account's user-ID, since those hold no "@",
// so a door caller never gets a local account's scores, keys or rights by a name.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace server {

inline constexpr size_t DOOR_USER_ID_MAX = 29;
inline constexpr size_t DOOR_ALIAS_PART_MAX = 16;
inline constexpr size_t DOOR_BOARD_PART_MAX = 12;

// A caller-given name as a part of a door user-ID: letters, digits, '.', '_' and '-' kept, a run
// of spaces between words one '_', everything else (control codes, CP437 letters, punctuation)
// left out; cut to `limit` characters without a '_' at the end.
std::string doorNamePart(std::string_view name, size_t limit);

// The door user-ID for `alias` of `board`: doorNamePart of each, joined by '@'. An alias with
// nothing left is "node" and the node number; a board with nothing left is "door". When
// `online` says the user-ID is in use by someone on the board now, "~2", "~3", .. is added to
// the alias part (cut shorter when it must) until it is not: the name others see is unique.
std::string doorUserId(std::string_view alias, std::string_view board, int node,
                       const std::function<bool(const std::string&)>& online);

}  // namespace server
