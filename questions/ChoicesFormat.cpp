// The multiple-choice text format: an item is a `#Q` line with the question (further lines
// before the answer continue it), a `^` line with the right answer and lines `A text`,
// `B text`, ... with the choices; a blank line or the next `#Q` ends it. Other `#` lines are
// comments. Items become playable questions (PlayableChoices.h).
#include <algorithm>

#include "importer/LineReader.h"
#include "questions/PackFormatsInternal.h"
#include "questions/PlayableChoices.h"

namespace packs::detail {
namespace {

// `line` doubles as the open flag: a fresh Item{} means that no item is open. readChoices opens an
// item, itemLine fills it and endItem empties it.
struct Item {
    long line = 0;  // of its #Q line; 0: no item is open
    std::string question;
    bool answered = false;  // a ^ line was read
    std::string right;
    std::vector<std::pair<char, std::string>> choices;  // letter, text
};

// What one reading shares between its helpers. The two counters grow during the walk and become
// notes once, after the last item is closed.
struct ChoicesRead {
    PackRead& read;
    const PackOptions& options;
    long comments = 0;
    long choicesLeftOut = 0;
};

bool isBlank(std::string_view line) {
    return trimBlanks(line).empty();
}

// "B Kabul", "B) Kabul", "B. Kabul": the letter and the text; false for another line.
bool choiceLine(std::string_view line, char& letter, std::string& text) {
    if (line.size() < 2 || line[0] < 'A' || line[0] > 'Z') return false;
    const char mark = line[1];
    if (mark != ' ' && mark != '\t' && mark != ')' && mark != '.') return false;
    letter = line[0];
    text = trimBlanks(line.substr(2));
    return true;
}

// The right answer: a choice's text, or a choice named by its letter ("^ B").
const std::string* rightChoice(const Item& item) {
    // Texts are tried before letters, so with the choices `A B` and `B C` the line `^ B` means
    // choice A, whose text is B. The pointer returned points into the item and dies with it.
    for (const auto& [letter, text] : item.choices)
        if (text == item.right) return &text;
    if (item.right.size() == 1)
        for (const auto& [letter, text] : item.choices)
            if (letter == item.right[0]) return &text;
    return nullptr;
}

// Closes the open item: adds one entry, reports one problem or counts the item as left out, then
// resets it. It does nothing when no item is open, so several blank lines in a row do no harm.
void endItem(Item& item, ChoicesRead& context) {
    if (item.line == 0) return;
    PackRead& read = context.read;
    // An item without choices takes the `^` text itself as its answer. That pointer is not null
    // even when no `^` line was read, which is why `answered` is tested before `right`.
    const std::string* right = item.choices.empty() ? &item.right : rightChoice(item);
    if (!item.answered) {
        read.problems.push_back({item.line, NO_ENTRY, "an item with no `^` line for its answer"});
    } else if (right == nullptr) {
        read.problems.push_back(
            {item.line, NO_ENTRY, "the answer on the `^` line is none of the item's choices"});
    } else if (!item.choices.empty() && !context.options.choices) {
        ++context.choicesLeftOut;
    } else {
        std::vector<std::string> wrong;
        // The right choice is told from the others by its address, so `right` must point into
        // item.choices here and not at a copy.
        for (const auto& choice : item.choices)
            if (&choice.second != right) wrong.push_back(choice.second);
        const PlayableItem playable = playableItem(item.question, *right, wrong);
        EntryTexts texts;
        texts.question = playable.question;
        texts.answer = playable.answer;
        texts.kind = playable.kind;
        addEntry(read, texts, item.line);
    }
    // The reset comes last, since `right` points into the item until the entry has been added.
    item = Item{};
}

// The order of the tests decides what a line means: until a `^` line is read, even `A dog`
// continues the question, and after it the same line is a choice. A later `^` line replaces the
// earlier answer.
void itemLine(const qzload::TextLine& line, Item& item, ChoicesRead& context) {
    const std::string_view text = line.text;
    char letter = 0;
    std::string choice;
    if (text.starts_with("^")) {
        item.answered = true;
        item.right = trimBlanks(text.substr(1));
    } else if (!item.answered) {
        // Joined with one blank: `#Q Capital of` followed by `France?` gives `Capital of France?`.
        if (!item.question.empty()) item.question += ' ';
        item.question += trimBlanks(text);
    } else if (choiceLine(text, letter, choice)) {
        item.choices.emplace_back(letter, choice);
    } else {
        context.read.problems.push_back(
            {line.number, NO_ENTRY, "a line after the answer that is no choice such as `B text`"});
    }
}

}  // namespace

void readChoices(std::string_view utf8, const PackOptions& options, PackRead& read) {
    ChoicesRead context{read, options};
    Item item;
    for (const qzload::TextLine& line : qzload::splitLines(utf8)) {
        const std::string_view text = line.text;
        if (isBlank(text)) {
            endItem(item, context);
        } else if (text.starts_with("#Q")) {
            // Closes the item before, for packs with no blank line between items. This branch must
            // stay ahead of the one for `#`, which would count the line as a comment.
            endItem(item, context);
            item.line = line.number;
            item.question = trimBlanks(text.substr(2));
        } else if (text.starts_with("#")) {
            ++context.comments;
        } else if (item.line != 0) {
            itemLine(line, item, context);
        } else {
            read.problems.push_back(
                {line.number, NO_ENTRY, "a line outside an item (an item begins with `#Q`)"});
        }
    }
    // The last item may end with the text, with no blank line after it.
    endItem(item, context);
    if (context.comments > 0)
        read.notes.push_back(countText(context.comments, "`#` comment line") + " skipped");
    if (context.choicesLeftOut > 0)
        read.notes.push_back(countText(context.choicesLeftOut, "item") +
                             " with choices left out, as --no-choices asks");
}

void writeChoices(const std::vector<PackEntry>& entries, std::string& out,
                  std::vector<PackProblem>& problems) {
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const std::string question = boardToUtf8(entries[i].question);
        const std::string answer = boardToUtf8(entries[i].answer);
        const bool oneLine = question.find_first_of("\r\n\x1A") == std::string::npos &&
                             answer.find_first_of("\r\n\x1A") == std::string::npos;
        // The reader trims each text and works line by line, so a text that would come back
        // changed is reported and not written.
        if (!oneLine || trimBlanks(question) != question || trimBlanks(answer) != answer ||
            question.empty() || answer.empty()) {
            problems.push_back({entries[i].line, static_cast<long>(i),
                                "an empty text, blanks at the ends of one, or a line end in it "
                                "cannot stand in an item"});
            continue;
        }
        std::string itemQuestion = question;
        std::vector<std::string> wrong;
        QuestionKind kind = QuestionKind::Plain;
        std::vector<std::string> choices;
        // When itemOfPlayable returns false the choices stay empty, and the item gets just its
        // `#Q` and `^` lines.
        if (itemOfPlayable(question, answer, itemQuestion, wrong, kind))
            choices = orderedChoices(itemQuestion, answer, wrong);
        // Choices that a line cannot carry unchanged: the question goes out as it stands.
        const bool carried =
            choices.size() <= 26 &&
            std::all_of(choices.begin(), choices.end(), [](const std::string& choice) {
                return !choice.empty() && trimBlanks(choice) == choice;
            });
        // Question and choices go back together: without its choice lines, the item must carry the
        // full question again.
        if (!carried || trimBlanks(itemQuestion) != itemQuestion || itemQuestion.empty())
            choices.clear(), itemQuestion = question;
        // The blank line goes before an item and not after it, so refused entries leave no gaps.
        if (!out.empty()) out += '\n';
        out += "#Q " + itemQuestion + "\n^ " + answer + "\n";
        for (std::size_t c = 0; c < choices.size(); ++c)
            out += std::string(1, static_cast<char>('A' + c)) + " " + choices[c] + "\n";
    }
}

}  // namespace packs::detail
