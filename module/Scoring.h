// Scoring and standings: a player's points per room and in total in the player file, the own
// score and the ten best players. None of these sends anything.
#pragma once

#include <cstdint>

#include "module/ModuleState.h"

// The highest score a room field holds; an award never carries a room score past it.
inline constexpr int16_t ROOM_SCORE_LIMIT = 32767;

// Adds `points` to the player's score in the room entry.game and rewrites the total, creating
// the player's record on the first award. Returns 1 when the points are stored, 0 when the
// player file refused the write (a full disk, an I/O error: the record is as it was and the
// host has logged why). Formats nothing.
int16_t awardPoints(const ChannelEntry& entry, int16_t points);

// Appends the caller's score in the current room and in total (86), or that there is none (87).
void showOwnScore(const ChannelEntry& entry);

// Appends the ten highest totals in descending order (83, up to ten 84, 85), or 105 when the
// player file holds no record. Reads at most ten records whatever the size of the file.
void showBestList();

// Calls `visit` for each of the ten highest totals, best first, with its rank from 0; returns
// how many it visited. The same records, in the same order, as the best list shows.
int walkBestList(void (*visit)(const PlayerRecord& record, int rank));
