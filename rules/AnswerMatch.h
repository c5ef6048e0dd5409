// The lenient answer rule of a room: a typed line and a stored answer are compared after both
// are folded (letter case, CP437 diacritics, blanks and punctuation, a leading article, number
// words up to twenty), and a small typo is forgiven in longer answers. Pure: no host, no state.
#pragma once

#include <cstddef>
#include <cstdint>

// The answer rules a room can have. EXACT is the whole-line rule every room has by default.
inline constexpr int16_t ANSWER_RULE_EXACT = 0;
inline constexpr int16_t ANSWER_RULE_LENIENT = 1;

// Room for a folded text, terminator included; longer folds are cut.
inline constexpr std::size_t FOLDED_TEXT_SIZE = 512;

// Folds `text` (CP437) into `target` (FOLDED_TEXT_SIZE bytes): letters in lower case without
// their diacritics, digits, and other CP437 letters kept; blanks and punctuation dropped; a
// leading "a", "an" or "the" dropped when more words follow; "zero" .. "twenty" as digits.
// "The Beatles!" and "beatles" both fold to "beatles"; "Twelve" and "12" both to "12".
void foldAnswerText(const char* text, char* target);

// The typos forgiven for a folded answer: none for a number or for fewer than 5 letters, one
// for 5 to 8 letters, two for 9 or more.
int16_t typosForgiven(const char* foldedAnswer);

// 1 when `line` is a right answer to `answer` under the lenient rule, else 0: the folds are
// equal, or they differ by no more than the forgiven typos (Damerau-Levenshtein: a letter
// added, dropped, changed, or two neighbours swapped) while neither fold is the start of the
// other (a word cut short or lengthened is another word: "paris" and "parish"). An answer
// that folds to nothing (only punctuation) must be typed as it stands, letter case aside.
int16_t lenientAnswerMatch(const char* line, const char* answer);
