// The question checks, one routine per kind of problem, run over every entry in turn.
#include "questions/PackLint.h"

#include <cstdio>
#include <map>

#include "rules/AnswerMatch.h"
#include "rules/RoomWords.h"

namespace packs {
namespace {

// Runs a fixed table of checks over the entries of a pack and collects what they find as problem
// records. lintEntries makes one context, fills its room map first, then hands it to the checks,
// entry by entry in pack order. The room map stays as it is during the run, while the map of first
// entries grows as entries are visited, so a repeated question is reported at its later entry. The
// context holds references and pointers into the caller's vector, which must neither change nor go
// away before the run ends.
struct LintContext {
    const std::vector<PackEntry>& entries;
    std::map<std::string, int> roomByFold;                // folded question -> number in the room
    std::map<std::string, const PackEntry*> firstByFold;  // folded question -> its first entry
    int room;
    std::vector<PackProblem>& problems;
};

// Names of the checks that `--keep` may set aside for one import.
constexpr const char* DUPLICATE_CHECK = "duplicate";
// The same constants feed report and keepableChecks, so a name that --keep accepts is the name its
// problems carry.
constexpr const char* ANSWER_IN_QUESTION_CHECK = "answer-in-question";

// Takes line and item from the entry, so index must be a valid position in the entries. A null
// check marks a problem that --keep cannot set aside.
void report(LintContext& context, long index, const std::string& text,
            const char* check = nullptr) {
    const PackEntry& entry = context.entries[static_cast<std::size_t>(index)];
    context.problems.push_back({entry.line, index, text, entry.item, check});
}

std::string folded(const std::string& text) {
    char fold[FOLDED_TEXT_SIZE];
    foldAnswerText(text.c_str(), fold);
    return fold;
}

// Splits at spaces only; a tab stays inside its word. A run of spaces gives empty pieces, which
// the end > start test drops: "a  b" gives "a" and "b".
std::vector<std::string> words(const std::string& text) {
    std::vector<std::string> list;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find(' ', start);
        if (end == std::string::npos) end = text.size();
        if (end > start) list.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return list;
}

// The text's words, each folded, the ones that fold to nothing left out.
std::vector<std::string> foldedWords(const std::string& text) {
    std::vector<std::string> list;
    for (const std::string& word : words(text))
        if (std::string fold = folded(word); !fold.empty()) list.push_back(fold);
    return list;
}

// The limits are inclusive: a question of 199 bytes passes, one of 200 is reported. These problems
// carry no check name, so --keep cannot let an overlong text through.
void checkLengths(LintContext& context, long index, const PackEntry& entry) {
    if (entry.question.size() > QUESTION_CHARACTER_LIMIT)
        report(context, index,
               "the question is " + std::to_string(entry.question.size()) +
                   " characters long; a room shows at most " +
                   std::to_string(QUESTION_CHARACTER_LIMIT));
    if (entry.answer.size() > ANSWER_CHARACTER_LIMIT)
        report(context, index,
               "the answer is " + std::to_string(entry.answer.size()) +
                   " characters long; a room shows at most " +
                   std::to_string(ANSWER_CHARACTER_LIMIT));
    for (std::size_t i = 0; i < entry.alternates.size(); ++i)
        if (entry.alternates[i].size() > ANSWER_CHARACTER_LIMIT)
            report(context, index,
                   "other answer " + std::to_string(i + 1) + " is " +
                       std::to_string(entry.alternates[i].size()) +
                       " characters long; a player types at most " +
                       std::to_string(ANSWER_CHARACTER_LIMIT));
}

// An empty string counts as blank too, since the search finds nothing in it.
bool isBlankText(const std::string& text) {
    return text.find_first_not_of(" \t") == std::string::npos;
}

void checkEmpty(LintContext& context, long index, const PackEntry& entry) {
    if (isBlankText(entry.question)) report(context, index, "the question is empty");
    if (isBlankText(entry.answer)) report(context, index, "the answer is empty");
}

// Collects pointers to the entry's own strings with the part names used in the message, so
// question, answer and alternates go through one loop. Alternates are numbered from 1 for the
// reader.
void checkControls(LintContext& context, long index, const PackEntry& entry) {
    std::vector<std::pair<const std::string*, std::string>> texts = {{&entry.question, "question"},
                                                                     {&entry.answer, "answer"}};
    for (std::size_t i = 0; i < entry.alternates.size(); ++i)
        texts.emplace_back(&entry.alternates[i], "other answer " + std::to_string(i + 1));
    for (const auto& [text, part] : texts) {
        for (unsigned char c : *text) {
            // The byte must be unsigned here: as a signed char, 128 and above would be negative
            // and pass for control characters. A tab, byte 9, is reported as 0x09.
            if (c >= 32 && c != 127) continue;
            char code[8];
            std::snprintf(code, sizeof code, "0x%02X", c);
            report(context, index, "the " + part + " holds the control character " + code);
            // One problem per text is enough; the next text is still examined.
            break;
        }
    }
}

// Compares with the room and with the earlier entries independently, so one entry can get two
// problems here.
void checkDuplicates(LintContext& context, long index, const PackEntry& entry) {
    const std::string fold = folded(entry.question);
    // Without this, all questions that fold to nothing would count as duplicates of one another.
    if (fold.empty()) return;
    if (auto inRoom = context.roomByFold.find(fold); inRoom != context.roomByFold.end())
        report(context, index,
               "the same question as question " + std::to_string(inRoom->second) + " of room " +
                   std::to_string(context.room),
               DUPLICATE_CHECK);
    // emplace leaves an existing key alone, so a third copy is again reported against the first
    // entry, not the second.
    auto [first, isNew] = context.firstByFold.emplace(fold, &entry);
    if (isNew) return;
    // In the formats of items the item tells it better than the line (a download's lines are
    // nobody's).
    const PackEntry& earlier = *first->second;
    report(context, index,
           earlier.item > 0 ? "the same question as item " + std::to_string(earlier.item)
                            : "the same question as line " + std::to_string(earlier.line),
           DUPLICATE_CHECK);
}

// A question made of choices lists its answer by design, so it is not checked.
void checkAnswerInQuestion(LintContext& context, long index, const PackEntry& entry) {
    if (entry.kind != QuestionKind::Plain) return;
    std::vector<std::string> answer = foldedWords(entry.answer);
    // A leading article is dropped so that "The Nile" is also found where the question says only
    // "Nile". An answer that is just an article keeps it, as nothing would be left to look for.
    if (answer.size() > 1 &&
        (answer.front() == "a" || answer.front() == "an" || answer.front() == "the"))
        answer.erase(answer.begin());
    // An empty word list would match at the first position of every question.
    if (answer.empty()) return;
    const std::vector<std::string> question = foldedWords(entry.question);
    // Compares whole words in sequence, so "art" is not found in "party". The bound is written as
    // a sum because the sizes are unsigned and a difference would wrap when the answer is longer.
    // With 2 answer words and 5 question words, at runs from 0 to 3.
    for (std::size_t at = 0; at + answer.size() <= question.size(); ++at) {
        if (std::equal(answer.begin(), answer.end(), question.begin() + static_cast<long>(at))) {
            report(context, index, "the answer stands in its own question",
                   ANSWER_IN_QUESTION_CHECK);
            return;
        }
    }
}

// Uses the plain words, not the folded ones: only ASCII letters are lowered, so punctuation
// attached to the first word stays part of it.
void checkCommandWord(LintContext& context, long index, const PackEntry& entry) {
    const std::vector<std::string> answerWords = words(entry.answer);
    if (answerWords.empty()) return;
    std::string first = answerWords.front();
    for (char& c : first)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (isRoomCommandWord(first))
        report(context, index,
               "the answer begins with the room command word '" + first +
                   "': players typing it run the command instead");
}

using Check = void (*)(LintContext&, long, const PackEntry&);
// This order is also the order of the problems within one entry; the stable sort in loadPack
// preserves it.
constexpr Check CHECKS[] = {checkEmpty,      checkLengths,          checkControls,
                            checkDuplicates, checkAnswerInQuestion, checkCommandWord};

}  // namespace

// Built once, on the first call, so the returned reference stays valid for callers that hold it.
const std::vector<std::string>& keepableChecks() {
    static const std::vector<std::string> checks = {ANSWER_IN_QUESTION_CHECK, DUPLICATE_CHECK};
    return checks;
}

// Gives callers the very folding checkDuplicates uses, so their comparisons agree with the lint.
std::string foldedQuestion(const std::string& question) {
    return folded(question);
}

std::vector<PackProblem> lintEntries(const std::vector<PackEntry>& entries,
                                     const std::vector<RoomQuestion>& roomQuestions, int room) {
    std::vector<PackProblem> problems;
    LintContext context{entries, {}, {}, room, problems};
    // When two room questions fold alike, the first one's number is kept and reported.
    for (const RoomQuestion& known : roomQuestions)
        context.roomByFold.emplace(folded(known.question), known.number);
    for (std::size_t i = 0; i < entries.size(); ++i)
        for (Check check : CHECKS) check(context, static_cast<long>(i), entries[i]);
    return problems;
}

}  // namespace packs
