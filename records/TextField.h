// Writing texts into the fixed-size text fields of records: every writer of a question or
// player record goes through here, so no byte of an earlier, longer text stays behind the
// terminator of a shorter one (an old answer could otherwise linger in the file).
#pragma once

#include <cstddef>
#include <cstring>

// Zeros every byte of `field` (fieldSize bytes) after its first NUL; a field without one is
// left as it is.
inline void clearBehindText(char* field, std::size_t fieldSize) {
    const void* end = std::memchr(field, '\0', fieldSize);
    if (end == nullptr) return;
    const std::size_t length = static_cast<std::size_t>(static_cast<const char*>(end) - field);
    std::memset(field + length, 0, fieldSize - length);
}

// Puts the text of `text` (at most textSize bytes, up to its first NUL) into `field`: at most
// fieldSize - 1 characters, then zeros to the field's end. `text` must not overlap `field`.
inline void putTextField(char* field, std::size_t fieldSize, const char* text,
                         std::size_t textSize) {
    if (fieldSize == 0) return;
    const void* end = std::memchr(text, '\0', textSize);
    std::size_t length =
        end ? static_cast<std::size_t>(static_cast<const char*>(end) - text) : textSize;
    if (length > fieldSize - 1) length = fieldSize - 1;
    std::memcpy(field, text, length);
    std::memset(field + length, 0, fieldSize - length);
}
