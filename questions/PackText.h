// The character sets of question packs: a pack's bytes in UTF-8, CP437 or Latin-1 (given, or
// told apart by their bytes) turned into UTF-8 for the readers, a field turned into the board's
// CP437, and the board's CP437 turned into a pack's character set for export.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace packs {

enum class PackCharset : uint8_t { Auto, Utf8, Cp437, Latin1 };

// "utf-8", "cp437", "latin-1" (and "auto"); false for another name.
bool parsePackCharset(std::string_view name, PackCharset& charset);
const char* packCharsetName(PackCharset charset);

// The charset of a pack's bytes: UTF-8 when they are valid UTF-8 (ASCII included); else CP437
// when any byte lies in 0x80-0x9F, where CP437 keeps its accented letters and Latin-1 text has
// only unused control codes; else Latin-1.
PackCharset detectPackCharset(std::string_view bytes);

// True when `bytes` is valid UTF-8.
bool isValidUtf8(std::string_view bytes);

// The pack's bytes as UTF-8 (a UTF-8 byte order mark dropped). `charset` must not be Auto.
// Malformed UTF-8 in a pack said to be UTF-8 is left to toBoardText, which reports it.
std::string packToUtf8(std::string_view bytes, PackCharset charset);

// A UTF-8 field as board text (CP437). Returns the count of characters that CP437 lacks or
// that were malformed (and so are missing from `board`); 0 when the text came over whole.
int toBoardText(std::string_view utf8, std::string& board);

// Board text in a pack charset (not Auto). Returns the count of characters the charset lacks,
// written as '?'.
int fromBoardText(std::string_view board, PackCharset charset, std::string& out);

}  // namespace packs
