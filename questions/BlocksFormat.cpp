// The blocks pack format: blocks of labelled lines (`Question:`, `Answer:`, and the labels of
// the IRC quiz bots' files that the board reads and does not store: `Category:`, `Author:`,
// `Regexp:`, `Tip:`, `Level:`, `Score:`, `Comment:`), a blank line between blocks, `#` lines
// as comments. An answer may mark its short form between two `#` (`The #Beatles#`): the marks
// go, and the marked part is an accepted answer of its own.
#include <algorithm>
#include <array>

#include "importer/LineReader.h"
#include "questions/PackFormatsInternal.h"

namespace packs::detail {
namespace {

struct LabelEntry {
    const char* name;      // as the writer and the reports put it
    bool once;             // at most one line of it in a block
    const char* unstored;  // why its lines are not stored; null for Question: and Answer:
};

// The labels of a block; the first two are the question's and the answer's.
constexpr LabelEntry LABELS[] = {
    {"Question", true, nullptr},
    {"Answer", true, nullptr},
    {"Category", true, "a question record has no field for it"},
    {"Author", true, "a question record has no field for it"},
    {"Regexp", true, "a room judges answers by its own rule, not by a pattern"},
    {"Tip", false, "the board gives its own hints, a letter at a time"},
    {"Level", true, "a question record has no field for it"},
    {"Score", true, "the points depend on the hints shown"},
    {"Comment", false, "a question record has no field for it"},
};
constexpr std::size_t LABEL_COUNT = std::size(LABELS);
constexpr std::size_t QUESTION_LABEL = 0;
constexpr std::size_t ANSWER_LABEL = 1;

struct Block {
    long firstLine = 0;
    std::array<std::string, LABEL_COUNT> values;
    std::array<long, LABEL_COUNT> lines{};  // 0: the label was not given
};

struct BlocksRead {
    PackRead& read;
    Block block;
    long comments = 0;
    std::array<long, LABEL_COUNT> unstored{};  // lines of each label read and not stored
};

bool isBlank(std::string_view line) {
    return trimBlanks(line).empty();
}

// The answer without its two `#` marks, and the part they marked; the answer as it stands when
// it holds no such pair.
void takeMarks(const std::string& answer, EntryTexts& texts) {
    const std::size_t open = answer.find('#');
    const std::size_t close = open == std::string::npos ? open : answer.find('#', open + 1);
    if (close == std::string::npos || answer.find('#', close + 1) != std::string::npos) {
        texts.answer = answer;
        return;
    }
    const std::string marked = answer.substr(open + 1, close - open - 1);
    texts.answer = answer.substr(0, open) + marked + answer.substr(close + 1);
    texts.alternates.push_back(marked);
}

void endBlock(BlocksRead& context) {
    Block& block = context.block;
    if (block.firstLine == 0) return;
    for (std::size_t needed : {QUESTION_LABEL, ANSWER_LABEL}) {
        if (block.lines[needed] == 0)
            context.read.problems.push_back(
                {block.firstLine, NO_ENTRY,
                 std::string("a block with no ") + LABELS[needed].name + ": line"});
    }
    if (block.lines[QUESTION_LABEL] != 0 && block.lines[ANSWER_LABEL] != 0) {
        EntryTexts texts;
        texts.question = block.values[QUESTION_LABEL];
        takeMarks(block.values[ANSWER_LABEL], texts);
        addEntry(context.read, texts, block.lines[QUESTION_LABEL]);
    }
    block = Block{};
}

void blockLine(const qzload::TextLine& line, BlocksRead& context) {
    const std::size_t colon = line.text.find(':');
    const std::string_view label =
        colon == std::string::npos ? "" : trimBlanks(std::string_view(line.text).substr(0, colon));
    std::size_t found = LABEL_COUNT;
    for (std::size_t i = 0; i < LABEL_COUNT; ++i)
        if (lowerCase(label) == lowerCase(LABELS[i].name)) found = i;
    PackRead& read = context.read;
    if (found == LABEL_COUNT) {
        read.problems.push_back(
            {line.number, NO_ENTRY,
             label.empty() ? std::string("a line with no label such as `Question:`")
                           : "a `" + std::string(label) + ":` line, a label blocks do not know"});
        return;
    }
    Block& block = context.block;
    if (block.firstLine == 0) block.firstLine = line.number;
    if (LABELS[found].once && block.lines[found] != 0) {
        read.problems.push_back({line.number, NO_ENTRY,
                                 std::string("a second `") + LABELS[found].name +
                                     ":` line in the block (the first is line " +
                                     std::to_string(block.lines[found]) + ")"});
        return;
    }
    block.lines[found] = line.number;
    block.values[found] = trimBlanks(line.text.substr(colon + 1));
    if (LABELS[found].unstored != nullptr) ++context.unstored[found];
}

bool holdsLineBreak(std::string_view text) {
    return text.find_first_of("\r\n\x1A") != std::string_view::npos;
}

bool hasBlanksAtEnds(std::string_view text) {
    return trimBlanks(text).size() != text.size();
}

// The answer line's text: with the one alternate that is a part of the answer marked by `#`.
// Empty when the answer cannot stand in the line unchanged (its own `#` pair would read as
// marks).
bool answerText(const PackEntry& entry, std::string& text) {
    const std::string answer = boardToUtf8(entry.answer);
    const std::size_t marks = std::count(answer.begin(), answer.end(), '#');
    if (marks == 2) return false;
    text = answer;
    if (marks != 0 || entry.alternates.size() != 1) return true;
    const std::string part = boardToUtf8(entry.alternates.front());
    if (const std::size_t at = answer.find(part); at != std::string::npos && part != answer)
        text = answer.substr(0, at) + "#" + part + "#" + answer.substr(at + part.size());
    return true;
}

}  // namespace

void readBlocks(std::string_view utf8, PackRead& read) {
    BlocksRead context{read};
    for (const qzload::TextLine& line : qzload::splitLines(utf8)) {
        if (isBlank(line.text))
            endBlock(context);
        else if (line.text.starts_with('#'))
            ++context.comments;
        else
            blockLine(line, context);
    }
    endBlock(context);
    if (context.comments > 0)
        read.notes.push_back(countText(context.comments, "`#` comment line") + " skipped");
    for (std::size_t i = 0; i < LABEL_COUNT; ++i) {
        if (context.unstored[i] == 0) continue;
        read.notes.push_back(
            countText(context.unstored[i], std::string("`") + LABELS[i].name + ":` line") +
            " read and not stored: " + LABELS[i].unstored);
    }
}

void writeBlocks(const std::vector<PackEntry>& entries, std::string& out,
                 std::vector<PackProblem>& problems) {
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const PackEntry& entry = entries[i];
        std::string answer;
        if (hasBlanksAtEnds(entry.question) || hasBlanksAtEnds(entry.answer) ||
            holdsLineBreak(entry.question) || holdsLineBreak(entry.answer)) {
            problems.push_back({entry.line, static_cast<long>(i),
                                "blanks at the ends of a text, or a line end in it, cannot stand "
                                "in a block"});
            continue;
        }
        if (!answerText(entry, answer)) {
            problems.push_back({entry.line, static_cast<long>(i),
                                "an answer with two `#` would read as one with a marked part"});
            continue;
        }
        if (!out.empty()) out += '\n';
        out += "Question: " + boardToUtf8(entry.question) + "\nAnswer: " + answer + '\n';
    }
}

}  // namespace packs::detail
