// The board's texts are CP437 bytes; each caller's terminal is UTF-8 or CP437. This converts at
// the edge: board text to terminal bytes (with CR LF line ends), terminal bytes back to CP437.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace server {

enum class Charset : uint8_t { Utf8, Cp437 };

// "UTF-8" or "CP437", for people.
const char* charsetName(Charset charset);

// Reads a configured charset name ("utf-8", "utf8", "cp437", case folded). Returns false for an
// unknown name and leaves `charset` unchanged.
bool parseCharsetName(std::string_view name, Charset& charset);

// The charset a terminal type implies: BBS terminals (SyncTERM, NetRunner, ANSI-BBS, ANSI) speak
// CP437; any other type (xterm, linux, vt100, unknown) gets `fallback`.
Charset charsetForTerminalType(std::string_view terminalType, Charset fallback);

// The Unicode code point of a CP437 byte. Bytes below 0x80 map to themselves: in a terminal
// stream they are ASCII and control codes, never the CP437 pictographs.
char32_t cp437ToUnicode(unsigned char byte);

// The CP437 byte of a code point, or -1 when CP437 has no such character.
int unicodeToCp437(char32_t codePoint);

void appendUtf8(std::string& out, char32_t codePoint);

// Board text to terminal bytes. CR becomes CR LF, a bare LF becomes CR LF, an LF right after a
// CR (also across calls) is dropped; control codes and ANSI sequences pass through unchanged.
class OutputEncoder {
public:
    OutputEncoder() = default;
    // An encoder whose last output ended with a CR (`afterCr`) or not.
    explicit OutputEncoder(bool afterCr) : lastWasCr_(afterCr) {}

    void encode(std::string_view cp437, Charset charset, std::string& out);
    // Whether the last text ended with a CR, so that an LF beginning the next one is dropped.
    bool afterCr() const { return lastWasCr_; }
    // Moves on as encode(cp437) would, for a text encoded elsewhere (EncodedTextCache).
    void passOver(std::string_view cp437) {
        if (!cp437.empty()) lastWasCr_ = cp437.back() == '\r';
    }

    // Characters without line-end handling (echo, redraws): only the charset conversion.
    static void encodeChars(std::string_view cp437, Charset charset, std::string& out);

private:
    bool lastWasCr_ = false;
};

// Terminal bytes to CP437. UTF-8 sequences may be split across calls; malformed sequences and
// characters without a CP437 form are dropped. Bytes below 0x80 pass unchanged.
class InputDecoder {
public:
    void decode(std::string_view bytes, Charset charset, std::string& out);
    void reset();

private:
    char32_t pending_ = 0;  // code point bits gathered so far
    char32_t minimum_ = 0;  // smallest code point the sequence may encode (overlong check)
    int remaining_ = 0;     // continuation bytes still expected, 0 outside a sequence
};

}  // namespace server
