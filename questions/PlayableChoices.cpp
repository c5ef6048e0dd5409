// The fixed order of an item's choices comes from a hash of its question and its sorted
// choices, shuffled with the standard's fully specified Mersenne twister (and the index taken
// by modulo, since the standard's distributions differ between libraries).
#include "questions/PlayableChoices.h"

#include <algorithm>
#include <random>

#include "questions/PackFormatsInternal.h"

namespace packs {
namespace {

// FNV-1a over the texts, each ended by a NUL.
uint32_t itemHash(std::string_view question, std::vector<std::string> choices) {
    std::sort(choices.begin(), choices.end());
    uint32_t hash = 2166136261u;
    auto add = [&](std::string_view text) {
        for (unsigned char c : text) hash = (hash ^ c) * 16777619u;
        hash = (hash ^ 0u) * 16777619u;
    };
    add(question);
    for (const std::string& choice : choices) add(choice);
    return hash;
}

bool isTrueFalse(std::string_view right, const std::vector<std::string>& wrong) {
    if (wrong.size() != 1) return false;
    const std::string a = detail::lowerCase(right), b = detail::lowerCase(wrong[0]);
    return (a == "true" && b == "false") || (a == "false" && b == "true");
}

// "A or B", "A, B, C or D".
std::string choiceList(const std::vector<std::string>& choices) {
    std::string list;
    for (std::size_t i = 0; i < choices.size(); ++i) {
        if (i > 0) list += i + 1 == choices.size() ? " or " : ", ";
        list += choices[i];
    }
    return list;
}

// Splits "A, B, C or D" at every ", " and at the last " or ".
std::vector<std::string> splitChoiceList(std::string_view list) {
    std::vector<std::string> choices;
    const std::size_t lastOr = list.rfind(" or ");
    if (lastOr == std::string_view::npos) return choices;
    std::string_view head = list.substr(0, lastOr);
    for (std::size_t comma; (comma = head.find(", ")) != std::string_view::npos;) {
        choices.emplace_back(head.substr(0, comma));
        head.remove_prefix(comma + 2);
    }
    choices.emplace_back(head);
    choices.emplace_back(list.substr(lastOr + 4));
    return choices;
}

}  // namespace

std::vector<std::string> orderedChoices(std::string_view question, std::string_view right,
                                        const std::vector<std::string>& wrong) {
    std::vector<std::string> choices = wrong;
    choices.emplace_back(right);
    std::mt19937 shuffle(itemHash(question, choices));
    for (std::size_t i = choices.size(); i > 1; --i)
        std::swap(choices[i - 1], choices[shuffle() % i]);
    return choices;
}

PlayableItem playableItem(std::string_view question, std::string_view right,
                          const std::vector<std::string>& wrong) {
    if (wrong.empty()) return {std::string(question), std::string(right), QuestionKind::Plain};
    if (isTrueFalse(right, wrong))
        return {std::string(TRUE_OR_FALSE_PREFIX) + std::string(question), std::string(right),
                QuestionKind::TrueFalse};
    return {std::string(question) + " (" + choiceList(orderedChoices(question, right, wrong)) + ")",
            std::string(right), QuestionKind::Choices};
}

bool itemOfPlayable(std::string_view question, std::string_view answer, std::string& itemQuestion,
                    std::vector<std::string>& wrong, QuestionKind& kind) {
    if (question.starts_with(TRUE_OR_FALSE_PREFIX)) {
        const std::string lower = detail::lowerCase(answer);
        if (lower != "true" && lower != "false") return false;
        const std::string_view statement = question.substr(TRUE_OR_FALSE_PREFIX.size());
        const std::vector<std::string> other = {lower == "true" ? "False" : "True"};
        if (playableItem(statement, answer, other).question != question) return false;
        itemQuestion = statement;
        wrong = other;
        kind = QuestionKind::TrueFalse;
        return true;
    }
    if (!question.ends_with(')')) return false;
    // A choice may hold " (" itself: each opening from the last one on is tried.
    for (std::size_t open = question.rfind(" ("); open != std::string_view::npos;
         open = open == 0 ? std::string_view::npos : question.rfind(" (", open - 1)) {
        std::vector<std::string> choices =
            splitChoiceList(question.substr(open + 2, question.size() - open - 3));
        const auto right = std::find(choices.begin(), choices.end(), answer);
        if (right == choices.end()) continue;
        choices.erase(right);
        const std::string_view base = question.substr(0, open);
        if (playableItem(base, answer, choices).question != question) continue;
        itemQuestion = base;
        wrong = std::move(choices);
        kind = QuestionKind::Choices;
        return true;
    }
    return false;
}

}  // namespace packs
