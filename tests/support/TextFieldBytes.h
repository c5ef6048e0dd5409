// Checks on the raw bytes of a record's text field, for the tests of every record writer.
#pragma once

#include <cstddef>
#include <cstring>

namespace testsupport {

// True when the field holds a terminator and every byte behind it is zero.
inline bool zeroBehindText(const char* field, std::size_t size) {
    const std::size_t length = strnlen(field, size);
    for (std::size_t i = length; i < size; ++i)
        if (field[i] != 0) return false;
    return length < size;
}

}  // namespace testsupport
