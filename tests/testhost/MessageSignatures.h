// The argument kinds of each message of the quiz module, in order: 'd' a 16-bit number,
// 's' a text, as the module's message table declares them. The numbered test message file
// prints each message's number and arguments by these; the check of the real QZMOOT.MCV
// compares its texts' conversions with them.
#pragma once

#include <map>
#include <string>

namespace testhost {

// Message number -> argument kinds ("" for none).
const std::map<int, std::string>& messageSignatures();

// The bytes that frame a message in the numbered file's output: start, separator, end.
inline constexpr char MSG_START = '\x02';
inline constexpr char MSG_SEPARATOR = '\x1f';
inline constexpr char MSG_END = '\x03';

}  // namespace testhost
