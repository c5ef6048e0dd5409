// Little-endian integer fields for records on disk: the bytes are stored low byte first on
// every machine, and the fields have no alignment, so records can be laid out byte for byte.
#pragma once

#include <cstdint>

// A signed 16-bit integer held as two bytes, low byte first.
struct Le16 {
    uint8_t bytes[2];

    constexpr operator int16_t() const {
        return static_cast<int16_t>(static_cast<uint16_t>(bytes[0] | (bytes[1] << 8)));
    }
    constexpr Le16& operator=(int16_t value) {
        const auto u = static_cast<uint16_t>(value);
        bytes[0] = static_cast<uint8_t>(u & 0xFF);
        bytes[1] = static_cast<uint8_t>(u >> 8);
        return *this;
    }
};

// A signed 32-bit integer held as four bytes, low byte first.
struct Le32 {
    uint8_t bytes[4];

    constexpr operator int32_t() const {
        const uint32_t u = static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
                           static_cast<uint32_t>(bytes[2]) << 16 |
                           static_cast<uint32_t>(bytes[3]) << 24;
        return static_cast<int32_t>(u);
    }
    constexpr Le32& operator=(int32_t value) {
        const auto u = static_cast<uint32_t>(value);
        for (int i = 0; i < 4; ++i) bytes[i] = static_cast<uint8_t>((u >> (8 * i)) & 0xFF);
        return *this;
    }
};

static_assert(sizeof(Le16) == 2 && alignof(Le16) == 1);
static_assert(sizeof(Le32) == 4 && alignof(Le32) == 1);
