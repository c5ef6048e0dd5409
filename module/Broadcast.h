// Reaching and describing the other players: texts in the output buffer go to the players of one
// room or of all rooms; who-is-here and the scan list are appended for the served caller.
#pragma once

#include <cstdint>

// Sends the output buffer to every player of room g except the current channel, then clears it.
void sendToGame(int16_t g);

// Sends the output buffer to every player of any room except the current channel, then clears it.
void sendToPlayers();

// Appends who else plays in the current caller's room; sends nothing.
void showWhoIsHere();

// Appends the list of all players and their rooms, the caller included; sends nothing.
void scanPlayers();

// 1 when the channel under the host's cursor (otherChannel/otherUser) is a player of the module.
int16_t cursorIsPlayer();

// The players in room g (the caller too, if in it); walks the host's cursor.
int16_t playersInRoom(int16_t g);
