// The record of the player score file: one player's points per room and in total.
#pragma once

#include <cstddef>

#include "records/LittleEndian.h"

struct PlayerRecord {
    char userId[30];      // NUL-terminated user-ID, at most 29 characters; key 0
    Le32 total;           // the sum of the ten gameScores; key 1 (duplicates allowed)
    Le16 gameScores[10];  // points won in room 0 .. 9
    Le16 firstGame;       // the room (0..9) of the player's first points; never changed afterwards
    uint8_t reserved[352];  // zero when the record is created; rewritten unchanged on every update
};

inline constexpr int16_t PLAYER_RECORD_LENGTH = 408;

static_assert(sizeof(PlayerRecord) == PLAYER_RECORD_LENGTH);
static_assert(offsetof(PlayerRecord, userId) == 0);
static_assert(offsetof(PlayerRecord, total) == 30);
static_assert(offsetof(PlayerRecord, gameScores) == 34);
static_assert(offsetof(PlayerRecord, firstGame) == 54);
static_assert(offsetof(PlayerRecord, reserved) == 56);
