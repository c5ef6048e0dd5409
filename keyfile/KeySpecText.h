// Key descriptions as keyfile reads and shows them: offset:length:type[:dup][:fold].
#pragma once

#include <string>

#include "platform/keyed/KeyedFile.h"

namespace keyfile {

// Parses a key spec; false with a reason in `cause`. Types: int16, int32, text; flags dup
// (duplicates allowed) and fold (text compared without regard to case), in any order.
bool parseKeySpec(const std::string& text, keyed::KeySpec& key, std::string& cause);

// The text form of a key (offset:length:type[:dup][:fold]), as parseKeySpec reads it.
std::string keySpecText(const keyed::KeySpec& key);

// Reads a whole decimal number within [low, high]; false when the text is anything else.
bool parseNumber(const std::string& text, long low, long high, long& value);

}  // namespace keyfile
