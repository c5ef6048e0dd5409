// Between the charset files of the question packs: the code point of a byte in the single-byte
// charsets.
#pragma once

#include "questions/PackText.h"

namespace packs::detail {

// The code point of `byte` in CP437, Windows-1252 (U+FFFD where it leaves the byte undefined)
// or Latin-1 (the byte itself); for Utf8 and Auto the byte itself.
char32_t byteCodePoint(unsigned char byte, PackCharset charset);

}  // namespace packs::detail
