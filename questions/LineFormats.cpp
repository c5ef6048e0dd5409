// The pack formats of whole lines: the importer's question and answer line pairs, one question
// a line with a separator before its answer, and blocks of labelled lines.
#include <array>

#include "importer/LineReader.h"
#include "questions/PackFormatsInternal.h"

namespace packs::detail {
namespace {

bool isBlank(std::string_view line) {
    return trimBlanks(line).empty();
}

std::string lowerCase(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

bool holdsLineBreak(std::string_view text) {
    return text.find_first_of("\r\n\x1A") != std::string_view::npos;
}

bool hasBlanksAtEnds(std::string_view text) {
    return trimBlanks(text).size() != text.size();
}

void cannotCarry(std::vector<PackProblem>& problems, const PackEntry& entry, long index,
                 const std::string& why) {
    problems.push_back({entry.line, index, why});
}

// The labels of a block, in the order the writer puts them.
enum Label { QUESTION_LABEL, ANSWER_LABEL, CATEGORY_LABEL, AUTHOR_LABEL, LABEL_COUNT };
constexpr std::array<const char*, LABEL_COUNT> LABELS = {"question", "answer", "category",
                                                         "author"};

struct Block {
    long firstLine = 0;
    std::array<std::string, LABEL_COUNT> values;
    std::array<long, LABEL_COUNT> lines{};  // 0: the label was not given
};

void endBlock(Block& block, PackRead& read) {
    if (block.firstLine == 0) return;
    for (Label needed : {QUESTION_LABEL, ANSWER_LABEL}) {
        if (block.lines[needed] == 0)
            read.problems.push_back({block.firstLine, NO_ENTRY,
                                     std::string("the block has no ") +
                                         (needed == QUESTION_LABEL ? "Question:" : "Answer:") +
                                         " line"});
    }
    if (block.lines[QUESTION_LABEL] != 0 && block.lines[ANSWER_LABEL] != 0)
        addEntry(read, block.values[QUESTION_LABEL], block.values[ANSWER_LABEL],
                 block.lines[QUESTION_LABEL]);
    block = Block{};
}

void blockLine(const qzload::TextLine& line, Block& block, PackRead& read) {
    const std::size_t colon = line.text.find(':');
    const std::string label =
        colon == std::string::npos ? "" : lowerCase(trimBlanks(line.text.substr(0, colon)));
    int found = -1;
    for (int i = 0; i < LABEL_COUNT; ++i)
        if (label == LABELS[static_cast<std::size_t>(i)]) found = i;
    if (found < 0) {
        read.problems.push_back(
            {line.number, NO_ENTRY,
             "a line of a block begins with Question:, Answer:, Category: or Author:"});
        return;
    }
    if (block.firstLine == 0) block.firstLine = line.number;
    if (block.lines[static_cast<std::size_t>(found)] != 0) {
        read.problems.push_back({line.number, NO_ENTRY,
                                 "the block already has a " + label + " line (line " +
                                     std::to_string(block.lines[static_cast<std::size_t>(found)]) +
                                     ")"});
        return;
    }
    block.lines[static_cast<std::size_t>(found)] = line.number;
    block.values[static_cast<std::size_t>(found)] = trimBlanks(line.text.substr(colon + 1));
}

}  // namespace

void readPairs(std::string_view utf8, PackRead& read) {
    const std::vector<qzload::TextLine> lines = qzload::splitLines(utf8);
    for (std::size_t i = 0; i < lines.size(); i += 2) {
        if (i + 1 < lines.size()) {
            addEntry(read, lines[i].text, lines[i + 1].text, lines[i].number);
        } else if (!isBlank(lines[i].text)) {
            read.problems.push_back(
                {lines[i].number, NO_ENTRY, "a question with no answer line after it"});
        }
    }
}

void readSeparated(std::string_view utf8, char separator, PackRead& read) {
    for (const qzload::TextLine& line : qzload::splitLines(utf8)) {
        if (isBlank(line.text)) continue;
        const std::size_t at = line.text.rfind(separator);
        if (at == std::string::npos) {
            read.problems.push_back(
                {line.number, NO_ENTRY,
                 std::string("no '") + separator + "' between question and answer"});
            continue;
        }
        const std::string_view text = line.text;
        addEntry(read, trimBlanks(text.substr(0, at)), trimBlanks(text.substr(at + 1)),
                 line.number);
    }
}

void readBlocks(std::string_view utf8, PackRead& read) {
    Block block;
    for (const qzload::TextLine& line : qzload::splitLines(utf8)) {
        if (isBlank(line.text))
            endBlock(block, read);
        else
            blockLine(line, block, read);
    }
    endBlock(block, read);
}

void writePairs(const std::vector<PackEntry>& entries, std::string& out,
                std::vector<PackProblem>& problems) {
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const PackEntry& entry = entries[i];
        if (holdsLineBreak(entry.question) || holdsLineBreak(entry.answer)) {
            cannotCarry(problems, entry, static_cast<long>(i),
                        "a line end or Ctrl-Z in the text cannot stand in a line");
            continue;
        }
        out += boardToUtf8(entry.question) + '\n' + boardToUtf8(entry.answer) + '\n';
    }
}

void writeSeparated(const std::vector<PackEntry>& entries, char separator, std::string& out,
                    std::vector<PackProblem>& problems) {
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const PackEntry& entry = entries[i];
        std::string why;
        if (entry.answer.find(separator) != std::string::npos)
            why = std::string("the answer holds '") + separator + "', the separator";
        else if (hasBlanksAtEnds(entry.question) || hasBlanksAtEnds(entry.answer))
            why = "blanks at the start or end of a text are dropped by this format";
        else if (holdsLineBreak(entry.question) || holdsLineBreak(entry.answer))
            why = "a line end or Ctrl-Z in the text cannot stand in a line";
        else if (isBlank(entry.question) && isBlank(entry.answer))
            why = "an empty question with an empty answer is a blank line in this format";
        if (!why.empty()) {
            cannotCarry(problems, entry, static_cast<long>(i), why);
            continue;
        }
        out += boardToUtf8(entry.question) + separator + boardToUtf8(entry.answer) + '\n';
    }
}

void writeBlocks(const std::vector<PackEntry>& entries, std::string& out,
                 std::vector<PackProblem>& problems) {
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const PackEntry& entry = entries[i];
        if (hasBlanksAtEnds(entry.question) || hasBlanksAtEnds(entry.answer) ||
            holdsLineBreak(entry.question) || holdsLineBreak(entry.answer)) {
            cannotCarry(problems, entry, static_cast<long>(i),
                        "blanks at the ends of a text, or a line end in it, cannot stand in a "
                        "block");
            continue;
        }
        if (!out.empty()) out += '\n';
        out += "Question: " + boardToUtf8(entry.question) +
               "\nAnswer: " + boardToUtf8(entry.answer) + '\n';
    }
}

}  // namespace packs::detail
