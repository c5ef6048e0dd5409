// The character sets of question packs: a pack's bytes in UTF-8, CP437, Latin-1 or Windows-1252
// (given, or told apart by their bytes) turned into UTF-8 for the readers, a field turned into
// the board's CP437 (typographic quotes, dashes and ellipses as their ASCII forms), and the
// board's CP437 turned into a pack's character set for export.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace packs {

enum class PackCharset : uint8_t { Auto, Utf8, Cp437, Latin1, Cp1252 };

// "utf-8", "cp437", "latin-1", "cp1252" (and "auto", and other spellings); false for another
// name.
bool parsePackCharset(std::string_view name, PackCharset& charset);
const char* packCharsetName(PackCharset charset);

// The charset of a pack's bytes: UTF-8 when they are valid UTF-8 (ASCII included). Otherwise
// the bytes are read as CP437 and as Windows-1252 and the reading that makes more sense wins:
// accented letters inside words, typographic quotes and dashes beside them count for it; Greek
// letters, box drawing or control codes inside words, and bytes Windows-1252 leaves undefined,
// count against it; on a tie CP437 stays the choice. Without a byte from 0x80 to 0x9F, where the two differ from
// Latin-1 only, the Windows-1252 reading is named Latin-1.
PackCharset detectPackCharset(std::string_view bytes);

// True when `bytes` is valid UTF-8.
bool isValidUtf8(std::string_view bytes);

// The pack's bytes as UTF-8 (a UTF-8 byte order mark dropped). `charset` must not be Auto.
// Malformed UTF-8 in a pack said to be UTF-8 is left to toBoardText, which reports it; a byte
// that Windows-1252 leaves undefined becomes U+FFFD, which the board lacks.
std::string packToUtf8(std::string_view bytes, PackCharset charset);

// Typographic quotes (‘ ’ ‚ “ ” „ ′ ″ ‹ ›), dashes (‐ ‑ ‒ – — ― −) and the ellipsis (…) as ASCII
// (' " - ...), which CP437 lacks; everything else unchanged. UTF-8 in and out.
std::string asciiTypography(std::string_view utf8);

// A UTF-8 field as board text (CP437), typography as asciiTypography gives it. Returns the count
// of characters that CP437 lacks or that were malformed (and so are missing from `board`); 0
// when the text came over whole.
int toBoardText(std::string_view utf8, std::string& board);

// The characters of a valid UTF-8 text that CP437 lacks (after asciiTypography), each once, in
// order, joined by ", " ("€, 😀"); empty when there are none or the text is no valid UTF-8.
std::string charactersBoardLacks(std::string_view utf8);

// Board text in a pack charset (not Auto). Returns the count of characters the charset lacks,
// written as '?'.
int fromBoardText(std::string_view board, PackCharset charset, std::string& out);

}  // namespace packs
