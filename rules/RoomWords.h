// The words a player's line may begin with to run a room command instead of answering. The
// room's command table uses these words, and the question checks flag an answer that begins
// with one, since players could never give it.
#pragma once

#include <string_view>

inline constexpr std::string_view ROOM_COMMAND_WORDS[] = {
    "exit",  "x",    "scan",  "help", "?",    "cheat", "display",
    "force", "yell", "score", "best", "game", "list"};

// True when `word` is one of ROOM_COMMAND_WORDS (checked at compile time by the table).
constexpr bool isRoomCommandWord(std::string_view word) {
    for (std::string_view known : ROOM_COMMAND_WORDS)
        if (known == word) return true;
    return false;
}
