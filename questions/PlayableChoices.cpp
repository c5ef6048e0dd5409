// The fixed order of an item's choices: its choices sorted, then shuffled from a hash of its
// question and those choices with the standard's fully specified Mersenne twister (and the index taken
// by modulo, since the standard's distributions differ between libraries).
#include "questions/PlayableChoices.h"

#include <algorithm>
#include <random>

#include "questions/PackFormatsInternal.h"

namespace packs {
namespace {

// FNV-1a over the texts, each ended by a NUL.
uint32_t itemHash(std::string_view question, const std::vector<std::string>& choices) {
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

// A place where a list of choices may be cut: ", " or " or ".
struct ListCut {
    std::size_t at;
    bool isOr;
};

// The places where "A, B, C or D" may be cut. A choice may hold ", " or " or " itself, so the
// list is read back by trying each way of cutting it (at most 2^MAX_LIST_CUTS).
constexpr std::size_t MAX_LIST_CUTS = 12;

std::vector<ListCut> listCuts(std::string_view list) {
    std::vector<ListCut> cuts;
    for (std::size_t at = 0; at < list.size(); ++at) {
        if (list.compare(at, 2, ", ") == 0) cuts.push_back({at, false});
        if (list.compare(at, 4, " or ") == 0) cuts.push_back({at, true});
    }
    return cuts;
}

// The choices of `list` cut where `chosen` (a bit per cut) says, when those cuts make a list:
// every one a ", " but the last, a " or ".
bool cutChoices(std::string_view list, const std::vector<ListCut>& cuts, unsigned long chosen,
                std::vector<std::string>& choices) {
    choices.clear();
    std::size_t start = 0;
    for (std::size_t i = 0; i < cuts.size(); ++i) {
        if ((chosen & (1UL << i)) == 0) continue;
        const bool last = (chosen >> (i + 1)) == 0;
        if (cuts[i].isOr != last || cuts[i].at < start) return false;
        choices.emplace_back(list.substr(start, cuts[i].at - start));
        start = cuts[i].at + (last ? 4 : 2);
    }
    choices.emplace_back(list.substr(start));
    return choices.size() >= 2;
}

}  // namespace

std::vector<std::string> orderedChoices(std::string_view question, std::string_view right,
                                        const std::vector<std::string>& wrong) {
    std::vector<std::string> choices = wrong;
    choices.emplace_back(right);
    std::sort(choices.begin(), choices.end());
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
        const std::string_view base = question.substr(0, open);
        const std::string_view list = question.substr(open + 2, question.size() - open - 3);
        const std::vector<ListCut> cuts = listCuts(list);
        if (cuts.size() > MAX_LIST_CUTS) continue;
        std::vector<std::string> choices;
        for (unsigned long chosen = 1; chosen < (1UL << cuts.size()); ++chosen) {
            if (!cutChoices(list, cuts, chosen, choices)) continue;
            const auto right = std::find(choices.begin(), choices.end(), answer);
            if (right == choices.end()) continue;
            choices.erase(right);
            if (playableItem(base, answer, choices).question != question) continue;
            itemQuestion = base;
            wrong = std::move(choices);
            kind = QuestionKind::Choices;
            return true;
        }
    }
    return false;
}

}  // namespace packs
