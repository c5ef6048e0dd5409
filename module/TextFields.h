// Copying texts between fixed-size fields whose source may lack a terminator (a record written
// outside the system): the copy stops at the source field's end and at the target's bound.
#pragma once

#include <cstddef>
#include <cstring>

// Copies the text of `source` (a field of sourceSize bytes, terminated or not) into `target`
// (targetSize bytes): at most targetSize - 1 characters, always terminated.
inline void copyField(char* target, std::size_t targetSize, const char* source,
                      std::size_t sourceSize) {
    if (targetSize == 0) return;
    const void* end = std::memchr(source, '\0', sourceSize);
    std::size_t length =
        end ? static_cast<std::size_t>(static_cast<const char*>(end) - source) : sourceSize;
    if (length > targetSize - 1) length = targetSize - 1;
    std::memcpy(target, source, length);
    target[length] = '\0';
}

template <std::size_t TargetSize, std::size_t SourceSize>
inline void copyField(char (&target)[TargetSize], const char (&source)[SourceSize]) {
    copyField(target, TargetSize, source, SourceSize);
}
