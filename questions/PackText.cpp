// Charset detection and conversion of question packs. UTF-8 is checked with the C library's
// iconv; CP437 goes through the board's own tables (board/session/Charset.h).
#include "questions/PackText.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "board/session/Charset.h"

namespace packs {
namespace {

struct CharsetName {
    const char* name;
    PackCharset charset;
};

constexpr CharsetName CHARSET_NAMES[] = {
    {"auto", PackCharset::Auto},     {"utf-8", PackCharset::Utf8},
    {"utf8", PackCharset::Utf8},     {"cp437", PackCharset::Cp437},
    {"ibm437", PackCharset::Cp437},  {"latin-1", PackCharset::Latin1},
    {"latin1", PackCharset::Latin1}, {"iso-8859-1", PackCharset::Latin1},
};

constexpr std::string_view UTF8_BOM = "\xEF\xBB\xBF";

std::string lowerCase(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// Characters in valid UTF-8: every byte that is not a continuation byte starts one.
std::size_t utf8Characters(std::string_view utf8) {
    std::size_t count = 0;
    for (unsigned char c : utf8)
        if ((c & 0xC0) != 0x80) ++count;
    return count;
}

}  // namespace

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
    case PackCharset::Auto:
        break;
    }
    return "auto";
}

bool isValidUtf8(std::string_view bytes) {
    iconv_t check = iconv_open("UTF-32LE", "UTF-8");
    if (check == reinterpret_cast<iconv_t>(-1)) return false;
    std::vector<char> out(4096);
    char* in = const_cast<char*>(bytes.data());
    std::size_t inLeft = bytes.size();
    bool valid = true;
    while (inLeft > 0) {
        char* outPtr = out.data();
        std::size_t outLeft = out.size();
        if (iconv(check, &in, &inLeft, &outPtr, &outLeft) == static_cast<std::size_t>(-1) &&
            errno != E2BIG) {
            valid = false;
            break;
        }
    }
    iconv_close(check);
    return valid;
}

PackCharset detectPackCharset(std::string_view bytes) {
    if (isValidUtf8(bytes)) return PackCharset::Utf8;
    for (unsigned char c : bytes)
        if (c >= 0x80 && c <= 0x9F) return PackCharset::Cp437;
    return PackCharset::Latin1;
}

std::string packToUtf8(std::string_view bytes, PackCharset charset) {
    if (charset == PackCharset::Utf8) {
        if (bytes.starts_with(UTF8_BOM)) bytes.remove_prefix(UTF8_BOM.size());
        return std::string(bytes);
    }
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 4);
    for (unsigned char c : bytes)
        server::appendUtf8(out, charset == PackCharset::Cp437 ? server::cp437ToUnicode(c) : c);
    return out;
}

int toBoardText(std::string_view utf8, std::string& board) {
    board.clear();
    server::InputDecoder decoder;
    decoder.decode(utf8, server::Charset::Utf8, board);
    if (isValidUtf8(utf8)) return static_cast<int>(utf8Characters(utf8) - board.size());
    return std::max(1, static_cast<int>(utf8Characters(utf8)) - static_cast<int>(board.size()));
}

int fromBoardText(std::string_view board, PackCharset charset, std::string& out) {
    out.clear();
    if (charset != PackCharset::Latin1) {
        server::OutputEncoder::encodeChars(
            board, charset == PackCharset::Cp437 ? server::Charset::Cp437 : server::Charset::Utf8,
            out);
        return 0;
    }
    int missing = 0;
    for (unsigned char c : board) {
        const char32_t codePoint = server::cp437ToUnicode(c);
        if (codePoint <= 0xFF) {
            out.push_back(static_cast<char>(codePoint));
        } else {
            out.push_back('?');
            ++missing;
        }
    }
    return missing;
}

}  // namespace packs
