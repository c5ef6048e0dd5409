// CP437 <-> Unicode tables and the per-caller encoders and decoders built on them.
#include "board/session/Charset.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace server {
namespace {

// Code points of CP437 0x80..0xFF.
constexpr std::array<char16_t, 128> CP437_UPPER_HALF = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF,
    0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA,
    0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557,
    0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559,
    0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4,
    0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// One row of the reverse table: a Unicode code point and the CP437 byte from 0x80 up that stands
// for it. Bytes below 0x80 have no row, as unicodeToCp437 answers them itself.
struct ReverseEntry {
    char16_t codePoint;
    unsigned char byte;
};

// CP437_UPPER_HALF sorted by code point, for the way back.
std::array<ReverseEntry, 128> buildReverse() {
    std::array<ReverseEntry, 128> table{};
    for (size_t i = 0; i < table.size(); ++i) {
        // The index is the byte's distance from 0x80, so i = 2 pairs U+00E9 with byte 0x82.
        table[i] = {CP437_UPPER_HALF[i], static_cast<unsigned char>(0x80 + i)};
    }
    // unicodeToCp437 searches by halves, which finds nothing reliable unless the rows ascend by
    // code point.
    std::sort(table.begin(), table.end(), [](const ReverseEntry& a, const ReverseEntry& b) {
        return a.codePoint < b.codePoint;
    });
    return table;
}

const std::array<ReverseEntry, 128>& reverseTable() {
    // Built on the first call and kept for the life of the program; initialization of a local
    // static runs once even when threads race to it.
    static const std::array<ReverseEntry, 128> table = buildReverse();
    return table;
}

struct TerminalTypeRule {
    const char* prefix;  // case-folded start of the terminal type
    Charset charset;
};

// Tried from the top, and the first prefix that fits wins, so "vt" covers vt100 and vt220. A new
// rule whose prefix extends an existing one but names another charset must stand before it.
constexpr TerminalTypeRule TERMINAL_TYPE_RULES[] = {
    {"syncterm", Charset::Cp437}, {"netrunner", Charset::Cp437}, {"ansi-bbs", Charset::Cp437},
    {"pcansi", Charset::Cp437},   {"ansi", Charset::Cp437},      {"xterm", Charset::Utf8},
    {"linux", Charset::Utf8},     {"vt", Charset::Utf8},
};

std::string folded(std::string_view text) {
    std::string out(text);
    // The cast to unsigned char matters: std::tolower is undefined for the negative values a
    // signed char gives for bytes from 0x80 up.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

}  // namespace

const char* charsetName(Charset charset) {
    return charset == Charset::Cp437 ? "CP437" : "UTF-8";
}

bool parseCharsetName(std::string_view name, Charset& charset) {
    const std::string key = folded(name);
    if (key == "utf-8" || key == "utf8") {
        charset = Charset::Utf8;
        return true;
    }
    if (key == "cp437" || key == "cp-437" || key == "ibm437") {
        charset = Charset::Cp437;
        return true;
    }
    return false;
}

Charset charsetForTerminalType(std::string_view terminalType, Charset fallback) {
    const std::string type = folded(terminalType);
    for (const TerminalTypeRule& rule : TERMINAL_TYPE_RULES) {
        // A match overrides the fallback even where they differ: xterm yields UTF-8 on a board
        // whose default is CP437. An empty type fits no prefix and gets the fallback.
        if (type.starts_with(rule.prefix)) return rule.charset;
    }
    return fallback;
}

char32_t cp437ToUnicode(unsigned char byte) {
    return byte < 0x80 ? byte : CP437_UPPER_HALF[byte - 0x80];
}

int unicodeToCp437(char32_t codePoint) {
    if (codePoint < 0x80) return static_cast<int>(codePoint);
    const auto& table = reverseTable();
    // lower_bound stops at the first row not below the code point, which may be a larger one:
    // U+20AC lands on U+2219. Hence the equality test before the byte is used.
    auto it = std::lower_bound(table.begin(), table.end(), codePoint,
                               [](const ReverseEntry& e, char32_t cp) { return e.codePoint < cp; });
    if (it == table.end() || it->codePoint != codePoint) return -1;
    return it->byte;
}

// Appends one to four bytes by the size of the code point, the lead byte carrying the top bits and
// each further byte six more. U+00E9 becomes C3 A9, U+2500 becomes E2 94 80.
void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

void OutputEncoder::encodeChars(std::string_view cp437, Charset charset, std::string& out) {
    if (charset == Charset::Cp437) {
        out.append(cp437);
        return;
    }
    for (char c : cp437) appendUtf8(out, cp437ToUnicode(static_cast<unsigned char>(c)));
}

// Copies the text in runs between line ends and writes CR LF for each line end kept. lastWasCr_
// outlives the call, so a CR ending one text and an LF opening the next still make a single line
// end.
void OutputEncoder::encode(std::string_view cp437, Charset charset, std::string& out) {
    size_t runStart = 0;
    auto flushRun = [&](size_t end) {
        encodeChars(cp437.substr(runStart, end - runStart), charset, out);
    };
    for (size_t i = 0; i < cp437.size(); ++i) {
        const char c = cp437[i];
        if (c != '\r' && c != '\n') {
            lastWasCr_ = false;
            continue;
        }
        flushRun(i);
        runStart = i + 1;
        if (c == '\n' && lastWasCr_) {
            // Cleared so that only one LF is dropped per CR: "\r\n\n" gives two line ends, not
            // one.
            lastWasCr_ = false;
            continue;
        }
        out += "\r\n";
        lastWasCr_ = (c == '\r');
    }
    // Sends what follows the last line end. After a text that ends in one, runStart equals the
    // size and the run is empty.
    flushRun(cp437.size());
}

void InputDecoder::reset() {
    pending_ = 0;
    minimum_ = 0;
    remaining_ = 0;
}

// Appends to `out` without clearing it; CallerTerminal::receive relies on this when it compares
// sizes before and after. A sequence unfinished at the end of `bytes` stays in the members for the
// next call.
void InputDecoder::decode(std::string_view bytes, Charset charset, std::string& out) {
    if (charset == Charset::Cp437) {
        // Forgets a half-read UTF-8 sequence, so that it can't swallow bytes after a later switch
        // back to UTF-8.
        reset();
        out.append(bytes);
        return;
    }
    for (char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (remaining_ > 0 && (b & 0xC0) == 0x80) {
            // Each continuation byte adds six bits: C3 A9 starts with 3, then gives 3 * 64 + 0x29
            // = 0xE9, which goes out as CP437 byte 0x82.
            pending_ = (pending_ << 6) | (b & 0x3F);
            if (--remaining_ == 0) {
                // Rejects overlong forms, surrogates and values past the Unicode range. C0 8D, for
                // instance, gathers to 0x0D, below the minimum of 0x80, and so never turns into a
                // CR.
                const bool valid = pending_ >= minimum_ && pending_ <= 0x10FFFF &&
                                   (pending_ < 0xD800 || pending_ > 0xDFFF);
                const int mapped = valid ? unicodeToCp437(pending_) : -1;
                if (mapped >= 0) out += static_cast<char>(mapped);
            }
            continue;
        }
        remaining_ = 0;  // a sequence cut short is dropped; this byte starts afresh
        if (b < 0x80) {
            out += static_cast<char>(b);
        } else if ((b & 0xE0) == 0xC0) {
            // The lead byte gives the first bits, the smallest code point its length may carry,
            // and the number of continuation bytes to wait for.
            pending_ = b & 0x1F, minimum_ = 0x80, remaining_ = 1;
        } else if ((b & 0xF0) == 0xE0) {
            pending_ = b & 0x0F, minimum_ = 0x800, remaining_ = 2;
        } else if ((b & 0xF8) == 0xF0) {
            pending_ = b & 0x07, minimum_ = 0x10000, remaining_ = 3;
        }
        // Stray continuation bytes and 0xF8..0xFF are dropped.
    }
}

}  // namespace server
