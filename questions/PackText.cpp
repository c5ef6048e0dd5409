// Charset conversion of question packs. UTF-8 is checked and Windows-1252 decoded with the C
// library's iconv; CP437 goes through the board's own tables (board/session/Charset.h).
#include "questions/PackText.h"

#include <iconv.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <vector>

#include "board/session/Charset.h"
#include "questions/CharsetInternal.h"

namespace packs {
namespace {

// Converts pack text between the charsets of files, UTF-8 and the board's one-byte text. On the
// way in, packToUtf8 brings any charset to UTF-8, and toBoardText then takes it to board bytes
// after asciiTypography has spelled typographic characters in ASCII. On the way out, fromBoardText
// writes board bytes in the charset asked for and counts what it could not express. Both
// directions use byteCodePoint for the single-byte charsets, so a byte has the same meaning in
// each.
struct CharsetName {
    const char* name;
    PackCharset charset;
};

// Several spellings lead to one charset. They must be in lower case, since parsePackCharset lowers
// the given name before comparing.
constexpr CharsetName CHARSET_NAMES[] = {
    {"auto", PackCharset::Auto},      {"utf-8", PackCharset::Utf8},
    {"utf8", PackCharset::Utf8},      {"cp437", PackCharset::Cp437},
    {"ibm437", PackCharset::Cp437},   {"latin-1", PackCharset::Latin1},
    {"latin1", PackCharset::Latin1},  {"iso-8859-1", PackCharset::Latin1},
    {"cp1252", PackCharset::Cp1252},  {"windows-1252", PackCharset::Cp1252},
    {"win1252", PackCharset::Cp1252},
};

constexpr std::string_view UTF8_BOM = "\xEF\xBB\xBF";

// Typographic characters that CP437 lacks, as UTF-8, and their ASCII forms.
struct Typography {
    std::string_view utf8;
    std::string_view ascii;
};
// The characters here all lie between U+2000 and U+2FFF, whose UTF-8 begins with 0xE2.
// asciiTypography searches the table only at that byte, so an entry from outside this range would
// never be found.
constexpr Typography TYPOGRAPHY[] = {
    {"\u2018", "'"},  {"\u2019", "'"},  {"\u201A", "'"},  {"\u201B", "'"},  {"\u2032", "'"},
    {"\u2039", "'"},  {"\u203A", "'"},  {"\u201C", "\""}, {"\u201D", "\""}, {"\u201E", "\""},
    {"\u201F", "\""}, {"\u2033", "\""}, {"\u2010", "-"},  {"\u2011", "-"},  {"\u2012", "-"},
    {"\u2013", "-"},  {"\u2014", "-"},  {"\u2015", "-"},  {"\u2212", "-"},  {"\u2026", "..."},
};

std::string lowerCase(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// Characters in valid UTF-8: every byte that is not a continuation byte starts one.
std::size_t utf8Characters(std::string_view utf8) {
    std::size_t count = 0;
    // For example, "é" is the bytes C3 A9; only C3 is counted.
    for (unsigned char c : utf8)
        if ((c & 0xC0) != 0x80) ++count;
    return count;
}

// The bytes of the UTF-8 character starting at `at` (1 for a stray byte).
std::size_t utf8Length(std::string_view utf8, std::size_t at) {
    std::size_t length = 1;
    while (at + length < utf8.size() &&
           (static_cast<unsigned char>(utf8[at + length]) & 0xC0) == 0x80)
        ++length;
    return length;
}

// The code points of Windows-1252, decoded once by iconv; U+FFFD for the undefined bytes.
const std::array<char32_t, 256>& cp1252Table() {
    static const std::array<char32_t, 256> table = [] {
        std::array<char32_t, 256> codes{};
        iconv_t decode = iconv_open("UTF-32LE", "WINDOWS-1252");
        for (int byte = 0; byte < 256; ++byte) {
            codes[static_cast<std::size_t>(byte)] =
                byte < 0x80 ? static_cast<char32_t>(byte) : 0xFFFD;
            // If iconv offers no converter, the upper half stays U+FFFD and the ASCII half still
            // works.
            if (decode == reinterpret_cast<iconv_t>(-1) || byte < 0x80) continue;
            char in = static_cast<char>(byte);
            unsigned char out[4] = {};
            char* inPtr = &in;
            char* outPtr = reinterpret_cast<char*>(out);
            std::size_t inLeft = 1, outLeft = sizeof out;
            // Accepted only when all four output bytes were written. Byte 0x80 gives AC 20 00 00,
            // put together below as U+20AC, the euro sign.
            if (iconv(decode, &inPtr, &inLeft, &outPtr, &outLeft) != static_cast<std::size_t>(-1) &&
                outLeft == 0)
                codes[static_cast<std::size_t>(byte)] =
                    out[0] | (out[1] << 8) | (out[2] << 16) | (static_cast<char32_t>(out[3]) << 24);
            // Puts the converter back in its initial state, so a byte that failed cannot affect
            // the next one.
            iconv(decode, nullptr, nullptr, nullptr, nullptr);
        }
        if (decode != reinterpret_cast<iconv_t>(-1)) iconv_close(decode);
        return codes;
    }();
    return table;
}

}  // namespace

namespace detail {

char32_t byteCodePoint(unsigned char byte, PackCharset charset) {
    switch (charset) {
    case PackCharset::Cp437:
        return server::cp437ToUnicode(byte);
    case PackCharset::Cp1252:
        return cp1252Table()[byte];
    case PackCharset::Latin1:
    case PackCharset::Utf8:
    case PackCharset::Auto:
        break;
    }
    // Latin-1 bytes equal their code points: 0xE9 is U+00E9.
    return byte;
}

}  // namespace detail

// Leaves charset untouched when the name is unknown.
bool parsePackCharset(std::string_view name, PackCharset& charset) {
    const std::string key = lowerCase(name);
    for (const CharsetName& entry : CHARSET_NAMES) {
        if (key == entry.name) {
            charset = entry.charset;
            return true;
        }
    }
    return false;
}

const char* packCharsetName(PackCharset charset) {
    switch (charset) {
    case PackCharset::Utf8:
        return "UTF-8";
    case PackCharset::Cp437:
        return "CP437";
    case PackCharset::Latin1:
        return "Latin-1";
    case PackCharset::Cp1252:
        return "Windows-1252";
    case PackCharset::Auto:
        break;
    }
    return "auto";
}

// Decodes the bytes only to see whether iconv objects; the output is thrown away. Empty input is
// valid, and the answer is false if no converter can be opened.
bool isValidUtf8(std::string_view bytes) {
    iconv_t check = iconv_open("UTF-32LE", "UTF-8");
    if (check == reinterpret_cast<iconv_t>(-1)) return false;
    std::vector<char> out(4096);
    // iconv takes a non-const pointer but does not write to its input.
    char* in = const_cast<char*>(bytes.data());
    std::size_t inLeft = bytes.size();
    bool valid = true;
    while (inLeft > 0) {
        char* outPtr = out.data();
        std::size_t outLeft = out.size();
        // E2BIG only means that the output buffer is full: iconv has moved in and inLeft forward,
        // and the next round goes on with an emptied buffer. Any other error, including a
        // character cut off at the end, makes the text invalid.
        if (iconv(check, &in, &inLeft, &outPtr, &outLeft) == static_cast<std::size_t>(-1) &&
            errno != E2BIG) {
            valid = false;
            break;
        }
    }
    iconv_close(check);
    return valid;
}

std::string packToUtf8(std::string_view bytes, PackCharset charset) {
    // UTF-8 passes through unchecked, minus a leading byte order mark, which would otherwise
    // become part of the first entry's text.
    if (charset == PackCharset::Utf8) {
        if (bytes.starts_with(UTF8_BOM)) bytes.remove_prefix(UTF8_BOM.size());
        return std::string(bytes);
    }
    std::string out;
    // A first estimate with room for some longer characters; the string grows if there are more.
    out.reserve(bytes.size() + bytes.size() / 4);
    for (unsigned char c : bytes) server::appendUtf8(out, detail::byteCodePoint(c, charset));
    return out;
}

std::string asciiTypography(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t at = 0; at < utf8.size();) {
        const Typography* found = nullptr;
        if (static_cast<unsigned char>(utf8[at]) == 0xE2)
            for (const Typography& entry : TYPOGRAPHY)
                if (utf8.substr(at).starts_with(entry.utf8)) found = &entry;
        if (found != nullptr) {
            out += found->ascii;
            at += found->utf8.size();
        } else {
            // Other characters are copied byte by byte. In valid UTF-8 0xE2 occurs only as a first
            // byte, so no match can begin in the middle of one.
            out += utf8[at++];
        }
    }
    return out;
}

// Returns how many characters were lost, found by comparing the characters of the text with the
// bytes the board text received: 5 characters that give 4 bytes mean one loss. The count is made
// after the ASCII spelling, so an ellipsis turned into three dots is no loss.
int toBoardText(std::string_view utf8, std::string& board) {
    board.clear();
    const std::string text = asciiTypography(utf8);
    server::InputDecoder decoder;
    decoder.decode(text, server::Charset::Utf8, board);
    if (isValidUtf8(text)) return static_cast<int>(utf8Characters(text) - board.size());
    // Invalid text reports at least one loss, even if the counts happen to agree. The subtraction
    // is signed because stray continuation bytes count as no character, so the difference could
    // fall below zero.
    return std::max(1, static_cast<int>(utf8Characters(text)) - static_cast<int>(board.size()));
}

std::string charactersBoardLacks(std::string_view utf8) {
    const std::string text = asciiTypography(utf8);
    // Invalid text cannot be cut reliably into characters, so it gives an empty list although
    // toBoardText reports a loss for it.
    if (!isValidUtf8(text)) return {};
    std::vector<std::string> lacking;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = utf8Length(text, at);
        std::string board;
        // A new decoder for each character, so that nothing carries over from the one before;
        // empty output means the board has no such character.
        server::InputDecoder decoder;
        decoder.decode(std::string_view(text).substr(at, length), server::Charset::Utf8, board);
        const std::string character = text.substr(at, length);
        // A character that occurs repeatedly is listed once, in order of first appearance.
        if (board.empty() && std::find(lacking.begin(), lacking.end(), character) == lacking.end())
            lacking.push_back(character);
        at += length;
    }
    std::string list;
    for (const std::string& character : lacking) list += (list.empty() ? "" : ", ") + character;
    return list;
}

// Returns the number of characters replaced by '?'. Auto is written as UTF-8, and the encoder's
// branch reports no replacements.
int fromBoardText(std::string_view board, PackCharset charset, std::string& out) {
    out.clear();
    if (charset == PackCharset::Utf8 || charset == PackCharset::Cp437 ||
        charset == PackCharset::Auto) {
        server::OutputEncoder::encodeChars(
            board, charset == PackCharset::Cp437 ? server::Charset::Cp437 : server::Charset::Utf8,
            out);
        return 0;
    }
    int missing = 0;
    for (unsigned char c : board) {
        const char32_t codePoint = server::cp437ToUnicode(c);
        int byte = codePoint < 0x80 ? static_cast<int>(codePoint) : -1;
        // Searches the upper half backwards, from code point to byte, and stops at the first match
        // because byte is then no longer negative. Board byte 0x82 is "é", U+00E9, which Latin-1
        // holds at 0xE9.
        for (int candidate = 0x80; candidate < 0x100 && byte < 0; ++candidate)
            if (detail::byteCodePoint(static_cast<unsigned char>(candidate), charset) == codePoint)
                byte = candidate;
        if (byte < 0) ++missing;
        // A replaced character still takes one byte, so the output is as long as the board text.
        out.push_back(byte < 0 ? '?' : static_cast<char>(byte));
    }
    return missing;
}

}  // namespace packs
