// The printf-like renderer of the host: parses one conversion at a time and renders it from
// the next argument, with a visible placeholder for a missing or mismatched one.
#include "platform/host/Formatter.h"

#include <cstring>

namespace host {

// Turns a format and its arguments into text in a fixed buffer. renderFormat copies literal runs
// and lets parseConversion read each conversion; renderConversion then picks the text, character
// or number renderer, or the placeholder when the argument does not match. They all write through
// TextSink, which cuts at its capacity, so the renderers need no bounds checks of their own.
// formatArgumentKinds walks a format with the same parser but renders nothing, so a check of a
// format and its later output agree on which conversions take arguments.
TextSink::TextSink(char* data, std::size_t capacity) : data_(data), capacity_(capacity) {
    data_[0] = '\0';
}

std::size_t TextSink::fit(std::size_t wanted) {
    // One byte is held back for the terminator: capacity 10 with length 7 leaves room for 2. The
    // length never passes capacity_ - 1, so the unsigned subtraction cannot wrap.
    const std::size_t room = capacity_ - 1 - length_;
    if (wanted <= room) return wanted;
    truncated_ = true;
    return room;
}

void TextSink::put(char c) {
    put(&c, 1);
}

void TextSink::put(const char* text, std::size_t length) {
    length = fit(length);
    std::memcpy(data_ + length_, text, length);
    length_ += length;
    data_[length_] = '\0';
}

void TextSink::repeat(char c, std::size_t count) {
    count = fit(count);
    std::memset(data_ + length_, c, count);
    length_ += count;
    data_[length_] = '\0';
}

void TextSink::setLength(std::size_t length) {
    // Only shortens: a greater length would expose bytes that were never put. The truncated mark
    // stays set after a cut back.
    if (length < length_) {
        length_ = length;
        data_[length_] = '\0';
    }
}

namespace {

// Widths and precisions beyond this are taken as this: no text of the board is wider.
constexpr int FIELD_LIMIT = 4096;

struct Conversion {
    bool leftAlign = false;
    bool plusSign = false;
    bool spaceSign = false;
    bool zeroPad = false;
    bool alternate = false;
    int width = 0;
    int precision = -1;  // -1: none given
    char type = 0;       // d i u x X c s; 0 when the conversion is incomplete or unknown
};

bool isConversionType(char c) {
    // strchr also finds the terminator of its own string, so NUL is excluded; otherwise a lone %
    // at the end would count as complete and the parser would step past the format.
    return std::strchr("diuxXcs", c) != nullptr && c != '\0';
}

int readField(const char*& p) {
    int value = 0;
    while (*p >= '0' && *p <= '9') {
        // Digits beyond the limit are still consumed but no longer added, so the value cannot
        // overflow: 99999 stops growing at 9999, and 4096 is returned.
        if (value < FIELD_LIMIT) value = value * 10 + (*p - '0');
        ++p;
    }
    return value < FIELD_LIMIT ? value : FIELD_LIMIT;
}

// Parses the conversion after a '%' at `p`; leaves `p` after it. type 0 when unknown.
Conversion parseConversion(const char*& p) {
    Conversion c;
    // Flags may repeat and come in any order. A leading 0 is taken here as a flag, so %05d goes on
    // to read width 5.
    for (;; ++p) {
        if (*p == '-')
            c.leftAlign = true;
        else if (*p == '+')
            c.plusSign = true;
        else if (*p == ' ')
            c.spaceSign = true;
        else if (*p == '0')
            c.zeroPad = true;
        else if (*p == '#')
            c.alternate = true;
        else
            break;
    }
    c.width = readField(p);
    if (*p == '.') {
        ++p;
        // A dot without digits gives precision 0, which differs from -1: %.s prints no text at
        // all.
        c.precision = readField(p);
    }
    while (*p == 'h' || *p == 'l') ++p;  // length modifiers: every number here is 16 bits
    if (isConversionType(*p)) c.type = *p++;
    return c;
}

void padded(TextSink& sink, const Conversion& c, const char* body, std::size_t length) {
    std::size_t width = static_cast<std::size_t>(c.width);
    std::size_t pad = width > length ? width - length : 0;
    if (!c.leftAlign) sink.repeat(' ', pad);
    sink.put(body, length);
    if (c.leftAlign) sink.repeat(' ', pad);
}

void renderPlaceholder(TextSink& sink, const Conversion& c) {
    padded(sink, c, FORMAT_PLACEHOLDER, sizeof FORMAT_PLACEHOLDER - 1);
}

void renderText(TextSink& sink, const Conversion& c, const char* text) {
    // With a precision, no more than that many bytes are read, so the text need not be terminated
    // within them.
    std::size_t length =
        c.precision >= 0 ? strnlen(text, static_cast<std::size_t>(c.precision)) : std::strlen(text);
    padded(sink, c, text, length);
}

void renderChar(TextSink& sink, const Conversion& c, int16_t number) {
    char ch = static_cast<char>(number & 0xFF);
    // A zero byte inside the output would end the text early for its readers, so only the padding
    // is written.
    if (ch == '\0') return padded(sink, c, "", 0);
    padded(sink, c, &ch, 1);
}

void renderNumber(TextSink& sink, const Conversion& c, int16_t number) {
    bool isSigned = c.type == 'd' || c.type == 'i';
    bool negative = isSigned && number < 0;
    // Widened before negating, so -32768 gives 32768 without overflow. The unsigned conversions
    // take the same 16 bits as they are: -1 prints as 65535 with %u and as ffff with %x.
    uint32_t magnitude = isSigned ? static_cast<uint32_t>(negative ? -int32_t{number} : number)
                                  : static_cast<uint16_t>(number);
    unsigned base = (c.type == 'x' || c.type == 'X') ? 16 : 10;
    const char* digitSet = c.type == 'X' ? "0123456789ABCDEF" : "0123456789abcdef";

    char digits[8];
    int digitCount = 0;
    // Digits are stored lowest first and put out in reverse below. A 16-bit value needs five at
    // most, so the array cannot overflow.
    for (uint32_t v = magnitude; v != 0; v /= base) digits[digitCount++] = digitSet[v % base];
    if (magnitude == 0 && c.precision != 0) digits[digitCount++] = '0';

    char prefix[3] = {};
    std::size_t prefixLength = 0;
    if (negative)
        prefix[prefixLength++] = '-';
    else if (isSigned && c.plusSign)
        prefix[prefixLength++] = '+';
    else if (isSigned && c.spaceSign)
        prefix[prefixLength++] = ' ';
    if (base == 16 && c.alternate && magnitude != 0) {
        prefix[prefixLength++] = '0';
        prefix[prefixLength++] = c.type;
    }

    std::size_t precisionZeros =
        c.precision > digitCount ? static_cast<std::size_t>(c.precision - digitCount) : 0;
    std::size_t bodyLength = prefixLength + precisionZeros + static_cast<std::size_t>(digitCount);
    std::size_t width = static_cast<std::size_t>(c.width);
    std::size_t pad = width > bodyLength ? width - bodyLength : 0;
    // Left alignment or a precision turns zero fill off. For -42, %05d gives "-0042", while %6.3d
    // gives two spaces and then "-042".
    bool zeroFill = c.zeroPad && !c.leftAlign && c.precision < 0;

    if (!c.leftAlign && !zeroFill) sink.repeat(' ', pad);
    sink.put(prefix, prefixLength);
    if (zeroFill) sink.repeat('0', pad);
    sink.repeat('0', precisionZeros);
    for (int i = digitCount - 1; i >= 0; --i) sink.put(digits[i]);
    if (c.leftAlign) sink.repeat(' ', pad);
}

void renderConversion(TextSink& sink, const Conversion& c, const FormatArg* arg) {
    bool wantsText = c.type == 's';
    if (arg == nullptr || (arg->kind == FormatArg::Text) != wantsText ||
        (wantsText && arg->text == nullptr))
        return renderPlaceholder(sink, c);
    if (wantsText) return renderText(sink, c, arg->text);
    if (c.type == 'c') return renderChar(sink, c, arg->number);
    renderNumber(sink, c, arg->number);
}

}  // namespace

void renderFormat(const char* format, const FormatArg* args, int count, TextSink& sink) {
    if (format == nullptr) return;
    int next = 0;
    for (const char* p = format; *p != '\0';) {
        if (*p != '%') {
            const char* run = p;
            while (*p != '\0' && *p != '%') ++p;
            sink.put(run, static_cast<std::size_t>(p - run));
            continue;
        }
        const char* start = p++;
        if (*p == '%') {
            sink.put('%');
            ++p;
            continue;
        }
        Conversion c = parseConversion(p);
        if (c.type == 0) {  // unknown or cut short: shown as typed, no argument taken
            sink.put(start, static_cast<std::size_t>(p - start));
            continue;
        }
        const FormatArg* arg = next < count && args != nullptr ? &args[next] : nullptr;
        // The slot is used up even when its kind is wrong, so one mismatch does not shift the
        // arguments of later conversions.
        ++next;
        renderConversion(sink, c, arg);
    }
}

bool formatArgumentKinds(const char* format, std::string& kinds, std::string& problem) {
    kinds.clear();
    problem.clear();
    for (const char* p = format; *p != '\0';) {
        if (*p++ != '%') continue;
        if (*p == '%') {
            ++p;
            continue;
        }
        const char* start = p - 1;
        Conversion c = parseConversion(p);
        if (c.type == 0) {
            // Keeps the first problem only. The parser stops on the character it does not know, so
            // that one is added to the quote unless it is the terminator: "%5q" is quoted whole.
            if (problem.empty())
                problem = "unknown conversion \"" + std::string(start, p + (*p != '\0')) + "\"";
            continue;
        }
        kinds += c.type == 's' ? 's' : 'd';
    }
    return problem.empty();
}

}  // namespace host
