// The text helpers of the host: comparison regardless of case, bounded copies, decimal texts
// (kept in the host's context until the next call) and a saturating textToInt.
#include <cctype>
#include <cstring>
#include <string>

#include "platform/host/HostState.h"

namespace {
constexpr int32_t INT16_LIMIT = 32767;
}

int16_t sameText(const char* a, const char* b) {
    // Null matches only null: two null pointers give 1, one null against a text gives 0.
    if (a == nullptr || b == nullptr) return a == b ? 1 : 0;
    for (;; ++a, ++b) {
        if (std::toupper(static_cast<unsigned char>(*a)) !=
            std::toupper(static_cast<unsigned char>(*b)))
            return 0;
        // The characters matched, so a terminator here ends both texts; a shorter text has already
        // differed at its terminator.
        if (*a == '\0') return 1;
    }
}

const char* longToText(int32_t value) {
    char* text = host::detail::state().output.numberText;
    std::string digits = std::to_string(value);
    // The extra byte copies the terminator; the longest text, "-2147483648", takes 12 bytes.
    std::memcpy(text, digits.c_str(), digits.size() + 1);
    return text;
}

void copyText(char* target, const char* source) {
    std::strcpy(target, source);
}

void copyTextBounded(char* target, const char* source, std::size_t bound) {
    if (bound == 0) return;
    // One byte of `bound` is kept for the terminator: "ABCDE" with bound 4 becomes "ABC".
    std::size_t length = strnlen(source, bound - 1);
    std::memcpy(target, source, length);
    target[length] = '\0';
}

void appendText(char* target, const char* source) {
    std::strcat(target, source);
}

int16_t textLength(const char* text) {
    // Stopping at 32767 keeps the cast below in range.
    std::size_t length = strnlen(text, INT16_LIMIT);
    return static_cast<int16_t>(length);
}

void fillBytes(void* target, uint8_t value, std::size_t count) {
    std::memset(target, value, count);
}

int16_t textToInt(const char* text) {
    if (text == nullptr) return 0;
    while (*text == ' ') ++text;
    bool negative = *text == '-';
    if (negative) ++text;
    int32_t value = 0;
    // Digits are no longer added once the value passes 32767, so it peaks at 327679 and cannot
    // overflow; "99999" ends as 32767, "-99999" as -32767.
    for (; *text >= '0' && *text <= '9'; ++text)
        if (value <= INT16_LIMIT) value = value * 10 + (*text - '0');
    if (value > INT16_LIMIT) value = INT16_LIMIT;
    return static_cast<int16_t>(negative ? -value : value);
}
