// Copying texts between fixed-size fields whose source may lack a terminator (a record written
// outside the system): the copy stops at the source field's end and at the target's bound, and
// the rest of the target is zero, so a record field written from it holds no old tail.
#pragma once

#include <cstddef>
#include <cstring>

#include "records/TextField.h"

// Copies the text of `source` (a field of sourceSize bytes, terminated or not) into `target`
// (targetSize bytes): at most targetSize - 1 characters, then zeros to the target's end.
inline void copyField(char* target, std::size_t targetSize, const char* source,
                      std::size_t sourceSize) {
    putTextField(target, targetSize, source, sourceSize);
}

template <std::size_t TargetSize, std::size_t SourceSize>
inline void copyField(char (&target)[TargetSize], const char (&source)[SourceSize]) {
    copyField(target, TargetSize, source, SourceSize);
}

// Copies a NUL-terminated text into a field as above.
template <std::size_t TargetSize>
inline void copyTextToField(char (&target)[TargetSize], const char* text) {
    copyField(target, TargetSize, text, std::strlen(text) + 1);
}
