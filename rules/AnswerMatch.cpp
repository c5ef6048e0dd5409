// Folding and typo distance behind the lenient answer rule.
#include "rules/AnswerMatch.h"

#include <cstring>

namespace {

constexpr std::size_t WORD_LIMIT = 64;

// What each CP437 byte from 0x80 becomes when folded: its base letters, "" for a separator
// (box drawing and blocks, 0xB0-0xDF, and the symbols around them), or null to keep the byte
// itself (Greek letters and the remaining signs).
const char* const HIGH_FOLDS[128] = {
    // 0x80-0x8F: Ç ü é â ä à å ç ê ë è ï î ì Ä Å
    "c", "u", "e", "a", "a", "a", "a", "c", "e", "e", "e", "i", "i", "i", "a", "a",
    // 0x90-0x9F: É æ Æ ô ö ò û ù ÿ Ö Ü ¢ £ ¥ ₧ ƒ
    "e", "ae", "ae", "o", "o", "o", "u", "u", "y", "o", "u", nullptr, nullptr, nullptr, nullptr,
    "f",
    // 0xA0-0xAF: á í ó ú ñ Ñ ª º ¿ ⌐ ¬ ½ ¼ ¡ « »
    "a", "i", "o", "u", "n", "n", "a", "o", "", "", "", nullptr, nullptr, "", "", "",
    // 0xB0-0xDF: shades, box drawing and blocks
    "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "",  //
    "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "",  //
    "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "",  //
    // 0xE0-0xEF: α ß Γ π Σ σ µ τ Φ Θ Ω δ ∞ φ ε ∩
    nullptr, "ss", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr, nullptr, nullptr,
    // 0xF0-0xFF: ≡ ± ≥ ≤ ⌠ ⌡ ÷ ≈ ° ∙ · √ ⁿ ² ■ nbsp
    "", "", "", "", "", "", "", "", "", "", "", "", nullptr, nullptr, "", ""};

const char* const NUMBER_WORDS[] = {
    "zero",     "one",     "two",     "three",     "four",     "five",     "six",
    "seven",    "eight",   "nine",    "ten",       "eleven",   "twelve",   "thirteen",
    "fourteen", "fifteen", "sixteen", "seventeen", "eighteen", "nineteen", "twenty"};

const char* const ARTICLES[] = {"a", "an", "the"};

bool isAsciiLetterOrDigit(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// The text as lower-case words separated by single spaces, diacritics folded.
void foldCharacters(const char* text, char* words, std::size_t size) {
    std::size_t used = 0;
    bool pendingSpace = false;
    auto put = [&](char c) {
        if (pendingSpace && used > 0 && used + 1 < size) words[used++] = ' ';
        pendingSpace = false;
        if (used + 1 < size) words[used++] = c;
    };
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
        if (*p < 0x80) {
            if (isAsciiLetterOrDigit(*p))
                put(static_cast<char>(*p >= 'A' && *p <= 'Z' ? *p - 'A' + 'a' : *p));
            else
                pendingSpace = true;
            continue;
        }
        const char* fold = HIGH_FOLDS[*p - 0x80];
        if (fold == nullptr)
            put(static_cast<char>(*p));
        else if (*fold == '\0')
            pendingSpace = true;
        else
            for (; *fold; ++fold) put(*fold);
    }
    words[used] = '\0';
}

bool isOneOf(const char* word, std::size_t length, const char* const* list, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i)
        if (std::strlen(list[i]) == length && std::strncmp(word, list[i], length) == 0) return true;
    return false;
}

int numberOfWord(const char* word, std::size_t length) {
    for (std::size_t i = 0; i < sizeof NUMBER_WORDS / sizeof NUMBER_WORDS[0]; ++i)
        if (std::strlen(NUMBER_WORDS[i]) == length &&
            std::strncmp(word, NUMBER_WORDS[i], length) == 0)
            return static_cast<int>(i);
    return -1;
}

void appendBounded(char* target, std::size_t& used, const char* source, std::size_t length) {
    for (std::size_t i = 0; i < length && used + 1 < FOLDED_TEXT_SIZE; ++i)
        target[used++] = source[i];
}

// Optimal string alignment distance of a and b, stopping early once it passes `limit`.
int typoDistance(const char* a, const char* b, int limit) {
    const int n = static_cast<int>(std::strlen(a));
    const int m = static_cast<int>(std::strlen(b));
    if (n - m > limit || m - n > limit) return limit + 1;
    int rows[3][FOLDED_TEXT_SIZE + 1];
    int* before = rows[0];
    int* previous = rows[1];
    int* current = rows[2];
    for (int j = 0; j <= m; ++j) previous[j] = j;
    for (int i = 1; i <= n; ++i) {
        current[0] = i;
        int rowBest = current[0];
        for (int j = 1; j <= m; ++j) {
            const int cost = a[i - 1] == b[j - 1] ? 0 : 1;
            int best = previous[j - 1] + cost;
            if (previous[j] + 1 < best) best = previous[j] + 1;
            if (current[j - 1] + 1 < best) best = current[j - 1] + 1;
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1] &&
                before[j - 2] + 1 < best)
                best = before[j - 2] + 1;
            current[j] = best;
            if (best < rowBest) rowBest = best;
        }
        if (rowBest > limit) return limit + 1;
        int* spare = before;
        before = previous;
        previous = current;
        current = spare;
    }
    return previous[m];
}

bool startsWith(const char* text, const char* start) {
    return std::strncmp(text, start, std::strlen(start)) == 0;
}

bool sameLettersIgnoringCase(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b) {
        const unsigned char x = static_cast<unsigned char>(*a), y = static_cast<unsigned char>(*b);
        const unsigned char lx = x >= 'A' && x <= 'Z' ? x - 'A' + 'a' : x;
        const unsigned char ly = y >= 'A' && y <= 'Z' ? y - 'A' + 'a' : y;
        if (lx != ly) return false;
    }
    return *a == *b;
}

}  // namespace

void foldAnswerText(const char* text, char* target) {
    char words[FOLDED_TEXT_SIZE * 2];
    foldCharacters(text, words, sizeof words);
    const char* starts[WORD_LIMIT];
    std::size_t lengths[WORD_LIMIT];
    std::size_t count = 0;
    for (char* p = words; *p && count < WORD_LIMIT;) {
        starts[count] = p;
        while (*p && *p != ' ') ++p;
        lengths[count] = static_cast<std::size_t>(p - starts[count]);
        ++count;
        if (*p == ' ') ++p;
    }
    std::size_t first = 0;
    if (count > 1 && isOneOf(starts[0], lengths[0], ARTICLES, 3)) first = 1;
    std::size_t used = 0;
    for (std::size_t w = first; w < count; ++w) {
        const int number = numberOfWord(starts[w], lengths[w]);
        if (number < 0) {
            appendBounded(target, used, starts[w], lengths[w]);
            continue;
        }
        char digits[4];
        const std::size_t length = number >= 10 ? 2 : 1;
        digits[0] = static_cast<char>(number >= 10 ? '0' + number / 10 : '0' + number);
        digits[1] = static_cast<char>('0' + number % 10);
        appendBounded(target, used, digits, length);
    }
    target[used] = '\0';
}

int16_t typosForgiven(const char* foldedAnswer) {
    int letters = 0;
    bool onlyDigits = *foldedAnswer != '\0';
    for (const char* p = foldedAnswer; *p; ++p) {
        if (*p >= '0' && *p <= '9') continue;
        onlyDigits = false;
        ++letters;
    }
    if (onlyDigits || letters < 5) return 0;
    return letters >= 9 ? 2 : 1;
}

int16_t lenientAnswerMatch(const char* line, const char* answer) {
    char foldedLine[FOLDED_TEXT_SIZE];
    char foldedAnswer[FOLDED_TEXT_SIZE];
    foldAnswerText(line, foldedLine);
    foldAnswerText(answer, foldedAnswer);
    if (foldedAnswer[0] == '\0') return sameLettersIgnoringCase(line, answer) ? 1 : 0;
    if (std::strcmp(foldedLine, foldedAnswer) == 0) return 1;
    const int forgiven = typosForgiven(foldedAnswer);
    if (forgiven == 0 || startsWith(foldedLine, foldedAnswer) ||
        startsWith(foldedAnswer, foldedLine))
        return 0;
    return typoDistance(foldedLine, foldedAnswer, forgiven) <= forgiven ? 1 : 0;
}
