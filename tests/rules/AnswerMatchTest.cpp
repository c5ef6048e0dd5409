// The lenient answer rule, case by case in both directions: what a player may type for an
// answer, and the near misses that must stay wrong.
#include <gtest/gtest.h>

#include <string>

#include "rules/AnswerMatch.h"

namespace {

// One typed line held against one stored answer. Both are board text, so letters outside ASCII
// stand as CP437 bytes; why only explains a failure.
struct MatchCase {
    const char* line;
    const char* answer;
    bool accepted;
    const char* why;
};

// Many pairs appear both ways round, because the line and the answer play different parts: the
// length of the answer decides how many typos are forgiven. "Beatles" for "Beetle" needs two
// changes, a to e and the s dropped, where six letters allow one. "Shakspere" lacks two letters of
// eleven and passes; with three missing it fails. A letter added or lost at the very end makes
// another word, but a changed last letter is still a typo.
const MatchCase CASES[] = {
    // folding of case, blanks and punctuation
    {"paris", "Paris", true, "letter case"},
    {"  new   york ", "New York", true, "blanks around and between words"},
    {"newyork", "New York", true, "blanks dropped"},
    {"U.S.A.", "USA", true, "punctuation dropped"},
    {"rock n roll", "Rock'n'Roll", true, "apostrophes are punctuation"},
    // leading articles
    {"Beatles", "The Beatles", true, "article dropped from the answer"},
    {"the beatles", "Beatles", true, "article dropped from the line"},
    {"an apple", "Apple", true, "an"},
    {"a", "A", true, "a lone article is the answer itself"},
    {"The", "The The", true, "only the first article goes"},
    {"Beatles", "Beetle", false, "the article does not make room for more"},
    // diacritics in CP437
    {"Muller", "M\x81ller", true, "u umlaut"},
    {"cafe", "caf\x82", true, "e acute"},
    {"Angstrom", "\x8Fngstr\x94m", true, "A ring and o umlaut"},
    {"Strasse",
     "Stra\xE1"
     "e",
     true, "sharp s is ss"},
    {"Pena",
     "Pe\xA4"
     "a",
     true, "n tilde"},
    {"ALPHA", "\xE0", false, "a Greek letter is no Latin letter"},
    // numbers and number words
    {"7", "seven", true, "digit for a word"},
    {"Twelve", "12", true, "word for digits"},
    {"twenty", "20", true, "twenty is the last number word"},
    {"21", "twenty-one", false, "no number words past twenty"},
    {"1066", "1066", true, "same number"},
    {"1067", "1066", false, "numbers get no typo"},
    {"1066", "1067", false, "numbers get no typo, the other way"},
    {"8", "eight", true, "number word answer"},
    {"9", "eight", false, "another number"},
    // typos by answer length
    {"car", "cat", false, "three letters: no typo"},
    {"cat", "car", false, "three letters: no typo, the other way"},
    {"Rme", "Rome", false, "four letters: no typo"},
    {"Mozrat", "Mozart", true, "six letters: a swap"},
    {"Mozart", "Mozrat", true, "six letters: a swap, the other way"},
    {"Mosart", "Mozart", true, "six letters: a change"},
    {"Mzart", "Mozart", true, "six letters: a letter dropped"},
    {"Mozzart", "Mozart", true, "six letters: a letter added"},
    {"Mosrat", "Mozart", false, "six letters: two typos"},
    {"parish", "paris", false, "lengthened at the end: another word"},
    {"paris", "parish", false, "cut short at the end: another word"},
    {"Pariz", "Paris", true, "five letters: the last letter changed"},
    {"Shakespere", "Shakespeare", true, "eleven letters: a letter dropped"},
    {"Shakspere", "Shakespeare", true, "eleven letters: two dropped"},
    {"Shkspere", "Shakespeare", false, "eleven letters: three dropped"},
    {"Beethovne", "Beethoven", true, "nine letters: a swap at the end"},
    {"Einstien", "Einstein", true, "eight letters: a swap"},
    {"Eimstien", "Einstein", false, "eight letters: two typos"},
    {"Londn", "London", true, "six letters, one dropped"},
    {"Lindon", "London", true, "six letters, one changed"},
    {"Berlin", "London", false, "another city"},
    {"R2D3", "R2D2", false, "three letters with digits: no typo"},
    // answers of punctuation alone
    {"?", "?", true, "an answer of punctuation as typed"},
    {"!", "?", false, "other punctuation"},
    {"", "Paris", false, "nothing typed"},
    {"...", "Paris", false, "only punctuation typed"},
};

TEST(Lenient, Table) {
    for (const MatchCase& c : CASES) {
        // The rule returns 1 or 0, so the expected bool is turned into the same numbers before the
        // comparison.
        EXPECT_EQ(lenientAnswerMatch(c.line, c.answer), c.accepted ? 1 : 0)
            << '"' << c.line << "\" for \"" << c.answer << "\": " << c.why;
    }
}

// A text and the form it is reduced to before answers are compared.
struct FoldCase {
    const char* text;
    const char* folded;
};

TEST(Lenient, Folds) {
    // In "  A  Tale of Two Cities " the article goes, the blanks go and "Two" becomes 2, which
    // leaves "taleof2cities". Box-drawing characters vanish like punctuation, but the Greek letter
    // E0 stays as it is. An empty text folds to an empty one.
    const FoldCase folds[] = {
        {"The Beatles!", "beatles"},
        {"  A  Tale of Two Cities ", "taleof2cities"},
        {"caf\x82 au lait", "cafeaulait"},
        {"Twelve Angry Men", "12angrymen"},
        {"\xC4\xC4\xC4 box \xB3", "box"},
        {"\xE0-particle", "\xE0particle"},
        {"", ""},
    };
    for (const FoldCase& c : folds) {
        // The caller provides the buffer, and it must have this size, since foldAnswerText is not
        // told how much room it has.
        char folded[FOLDED_TEXT_SIZE];
        foldAnswerText(c.text, folded);
        // The std::string makes this a comparison of the characters; two char pointers would be
        // compared by address.
        EXPECT_EQ(std::string(folded), c.folded) << c.text;
    }
}

// Typos forgiven by the length of the fold.
TEST(Lenient, TyposByLength) {
    // The texts are given already folded. Four letters forgive nothing, five and eight forgive one
    // typo, nine forgive two. Digits alone forgive none, since a changed digit is another number,
    // but "route66" has enough letters for one typo.
    const struct {
        const char* folded;
        int16_t forgiven;
    } cases[] = {{"rome", 0}, {"paris", 1}, {"einstein", 1}, {"beethoven", 2},
                 {"1066", 0}, {"r2d2", 0},  {"route66", 1},  {"", 0}};
    for (const auto& c : cases) EXPECT_EQ(typosForgiven(c.folded), c.forgiven) << c.folded;
}

// Long lines are cut, not overrun.
TEST(Lenient, LongLines) {
    // Both texts consist of the same letter, so a line cut down to about the answer's length would
    // wrongly match. The 4000 letters must stay wrong, while an answer of 99, the longest the pack
    // checks let through, must still match itself.
    const std::string longLine(4000, 'x');
    const std::string longAnswer(99, 'x');
    EXPECT_EQ(lenientAnswerMatch(longLine.c_str(), longAnswer.c_str()), 0);
    EXPECT_EQ(lenientAnswerMatch(longAnswer.c_str(), longAnswer.c_str()), 1);
}

}  // namespace
