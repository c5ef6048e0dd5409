// Telling the charset of a pack that is no UTF-8 from its bytes: each of the two readings that
// differ most (CP437 and Windows-1252) is scored by how its characters sit among their
// neighbours, and the one that makes more sense wins.
#include <vector>

#include "questions/CharsetInternal.h"

namespace packs {
namespace {

bool isAsciiLetter(char32_t c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// A Latin letter with a diacritic (or æ, ø, ß, œ, š, ž, ÿ ...), as the accents of European words.
bool isLatinLetter(char32_t c) {
    return (c >= 0xC0 && c <= 0x24F && c != 0xD7 && c != 0xF7);
}

bool isLetter(char32_t c) {
    return isAsciiLetter(c) || isLatinLetter(c);
}

bool isUpperLetter(char32_t c) {
    return (c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7) ||
           (c >= 0x100 && c <= 0x17F && c % 2 == 0);
}

// Quotes, dashes, the ellipsis and the like, which Windows-1252 keeps at 0x80-0x9F.
bool isTypographic(char32_t c) {
    return (c >= 0x2010 && c <= 0x2044) || c == 0x20AC || c == 0x2122;
}

// How much sense one character makes where it stands.
int characterScore(char32_t before, char32_t c, char32_t after) {
    if (c < 0x80) return 0;
    if (c == 0xFFFD || (c >= 0x80 && c <= 0x9F)) return -3;  // undefined, or a control code
    const bool letterBefore = isLetter(before), letterAfter = isLetter(after);
    if (isTypographic(c)) return 2;
    if (isLetter(c)) {
        if (!letterBefore && !letterAfter) return 0;
        if (!letterBefore || !letterAfter) return 1;
        // An upper-case letter inside a lower-case word ("donÆt") is a quote misread.
        const bool inLowerWord = !isUpperLetter(before) && !isUpperLetter(after);
        return isUpperLetter(c) && inLowerWord ? 0 : 2;
    }
    return letterBefore || letterAfter ? -2 : 0;  // box drawing, Greek, maths inside a word
}

long readingScore(std::string_view bytes, PackCharset charset) {
    std::vector<char32_t> text;
    text.reserve(bytes.size());
    for (unsigned char c : bytes) text.push_back(detail::byteCodePoint(c, charset));
    long score = 0;
    for (std::size_t i = 0; i < text.size(); ++i)
        score += characterScore(i > 0 ? text[i - 1] : U' ', text[i],
                                i + 1 < text.size() ? text[i + 1] : U' ');
    return score;
}

}  // namespace

PackCharset detectPackCharset(std::string_view bytes) {
    if (isValidUtf8(bytes)) return PackCharset::Utf8;
    bool anyC1 = false;
    for (unsigned char c : bytes) anyC1 |= c >= 0x80 && c <= 0x9F;
    const long cp437 = readingScore(bytes, PackCharset::Cp437);
    const long cp1252 = readingScore(bytes, PackCharset::Cp1252);
    if (!anyC1) return cp437 > cp1252 ? PackCharset::Cp437 : PackCharset::Latin1;
    return cp1252 > cp437 ? PackCharset::Cp1252 : PackCharset::Cp437;
}

}  // namespace packs
