// Multiple-choice and true/false items made into questions a room can play, where a player
// types the answer: the choices listed after the question in an order fixed by the item itself
// ("Which is no ball game? (Tennis, Golf, Polo or Chess)"), a true/false statement asked as
// "True or false: ...". And the way back, for writing such questions out as items again.
// Texts are UTF-8; the readers of the choices and Open Trivia Database formats use this, and
// so may anything else that brings such items in.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "questions/PackFormats.h"

namespace packs {

inline constexpr std::string_view TRUE_OR_FALSE_PREFIX = "True or false: ";

// A question as a room puts it, with its answer and what it was made from.
struct PlayableItem {
    std::string question;
    std::string answer;
    QuestionKind kind = QuestionKind::Plain;
};

// The item as a room can play it: with no wrong answers the question as it is; with the
// wrong answer of a true/false item ("True" against "False", letter case aside) the
// statement as "True or false: ..."; otherwise the question with every choice listed in
// brackets, in an order that depends only on the question and the set of choices (so the
// same item always reads the same, whatever order the pack gave).
PlayableItem playableItem(std::string_view question, std::string_view right,
                          const std::vector<std::string>& wrong);

// The choices of an item in the order playableItem lists them.
std::vector<std::string> orderedChoices(std::string_view question, std::string_view right,
                                        const std::vector<std::string>& wrong);

// An item back from a question that playableItem made: the question without its list (or
// the statement without "True or false: ") and the wrong answers. False, with nothing set,
// for a question playableItem would not make from these texts.
bool itemOfPlayable(std::string_view question, std::string_view answer, std::string& itemQuestion,
                    std::vector<std::string>& wrong, QuestionKind& kind);

}  // namespace packs
