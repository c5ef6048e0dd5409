// The pack formats of whole lines: the importer's question and answer line pairs, and one
// question a line with a separator between its question and answer (or its answer first, or
// several answers after it). A line beginning with `#` that holds no separator is a comment.
#include "importer/LineReader.h"
#include "questions/PackFormatsInternal.h"

namespace packs::detail {
namespace {

// A line of blanks alone counts as blank, as does an empty one, since only what is left after
// trimming is looked at.
bool isBlank(std::string_view line) {
    return trimBlanks(line).empty();
}

// Looks for carriage return, line feed and Ctrl-Z (0x1A). Both writers refuse a text holding one
// of them, because it would not stay within one line.
bool holdsLineBreak(std::string_view text) {
    return text.find_first_of("\r\n\x1A") != std::string_view::npos;
}

// Compares sizes before and after trimming, so a text made only of blanks counts too. splitAt and
// lineTexts trim every part, so such blanks would be lost when the line is read back.
bool hasBlanksAtEnds(std::string_view text) {
    return trimBlanks(text).size() != text.size();
}

// Records an entry the writer leaves out. `index` is its place in the list being written, beside
// the line it was read from; the caller must then skip the entry itself.
void cannotCarry(std::vector<PackProblem>& problems, const PackEntry& entry, long index,
                 const std::string& why) {
    problems.push_back({entry.line, index, why});
}

// The parts are views into `text`, so they live only as long as the line does. There is one part
// more than there are separators: "a|b||c" gives "a", "b", "" and "c", the empty part being kept.
std::vector<std::string_view> splitAt(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    for (std::size_t at; (at = text.find(separator)) != std::string_view::npos;) {
        parts.push_back(trimBlanks(text.substr(0, at)));
        text.remove_prefix(at + 1);
    }
    parts.push_back(trimBlanks(text));
    return parts;
}

// The question and answers of a line that holds the separator. With one answer the line is
// split at the separator furthest from the question's side, so the question may hold it.
EntryTexts lineTexts(std::string_view text, char separator, const PackOptions& options) {
    EntryTexts texts;
    // The line must hold the separator, which readSeparated checks first. With '=', "a=b=c" splits
    // at the last one into question "a=b" and answer "c"; answer first, "c=a=b" splits at the
    // first one into the same two texts.
    if (!options.severalAnswers) {
        const std::size_t at = options.answerFirst ? text.find(separator) : text.rfind(separator);
        std::string_view before = trimBlanks(text.substr(0, at));
        std::string_view after = trimBlanks(text.substr(at + 1));
        if (options.answerFirst) std::swap(before, after);
        texts.question = before;
        texts.answer = after;
        return texts;
    }
    // Here each separator splits, so no text may hold one. "q|x|y" gives question "q", answer "x"
    // and alternate "y"; answer first, "x|y|q" gives the same. A held separator means at least two
    // parts, so one is left for front() after the question is erased.
    std::vector<std::string_view> parts = splitAt(text, separator);
    const auto questionAt = options.answerFirst ? parts.end() - 1 : parts.begin();
    texts.question = *questionAt;
    parts.erase(questionAt);
    texts.answer = parts.front();
    texts.alternates.assign(parts.begin() + 1, parts.end());
    return texts;
}

// Why an entry cannot stand on a line of a separated format unchanged; empty when it can.
std::string whyNotSeparated(const PackEntry& entry, char separator, const PackOptions& options) {
    const std::string quoted = std::string("'") + separator + "'";
    // In single-answer mode only the answer is refused for holding the separator: lineTexts splits
    // on the answer's side, so a separator in the question does no harm. With several answers
    // every text is checked.
    if (entry.answer.find(separator) != std::string::npos)
        return "the answer holds " + quoted + ", the separator";
    if (options.severalAnswers) {
        if (entry.question.find(separator) != std::string::npos)
            return "the question holds " + quoted + ", the separator of its answers";
        for (const std::string& alternate : entry.alternates)
            if (alternate.find(separator) != std::string::npos)
                return "another answer holds " + quoted + ", the separator";
    }
    if (hasBlanksAtEnds(entry.question) || hasBlanksAtEnds(entry.answer))
        return "blanks at the start or end of a text are dropped by this format";
    if (holdsLineBreak(entry.question) || holdsLineBreak(entry.answer))
        return "a line end or Ctrl-Z in the text cannot stand in a line";
    if (isBlank(entry.question) && isBlank(entry.answer))
        return "an empty question with an empty answer is a blank line in this format";
    return {};
}

}  // namespace

void readPairs(std::string_view utf8, PackRead& read) {
    const std::vector<qzload::TextLine> lines = qzload::splitLines(utf8);
    // Lines are taken strictly two at a time, so a blank line inside the text counts as a question
    // or an answer. Only a last line without a partner is looked at for blankness: blank it is
    // ignored, otherwise it is a problem.
    for (std::size_t i = 0; i < lines.size(); i += 2) {
        if (i + 1 < lines.size()) {
            addEntry(read, lines[i].text, lines[i + 1].text, lines[i].number);
        } else if (!isBlank(lines[i].text)) {
            read.problems.push_back(
                {lines[i].number, NO_ENTRY, "a question with no answer line after it"});
        }
    }
}

void readSeparated(std::string_view utf8, char separator, const PackOptions& options,
                   PackRead& read) {
    long comments = 0;
    for (const qzload::TextLine& line : qzload::splitLines(utf8)) {
        if (isBlank(line.text)) continue;
        const bool held = line.text.find(separator) != std::string::npos;
        // The separator is looked for before the `#`, so "#1 hit=Song" with '=' is a question and
        // not a comment. The `#` must be the very first character: a line with a blank before it
        // and no separator is reported as a problem.
        if (!held && line.text.starts_with('#')) {
            ++comments;
        } else if (!held) {
            read.problems.push_back(
                {line.number, NO_ENTRY,
                 std::string("a line with no '") + separator + "' between question and answer"});
        } else {
            addEntry(read, lineTexts(line.text, separator, options), line.number);
        }
    }
    if (comments > 0) read.notes.push_back(countText(comments, "`#` comment line") + " skipped");
}

void writePairs(const std::vector<PackEntry>& entries, std::string& out,
                std::vector<PackProblem>& problems) {
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const PackEntry& entry = entries[i];
        // One line end inside a text would shift every pair after it by a line, since readPairs
        // goes by position alone.
        if (holdsLineBreak(entry.question) || holdsLineBreak(entry.answer)) {
            cannotCarry(problems, entry, static_cast<long>(i),
                        "a line end or Ctrl-Z in the text cannot stand in a line");
            continue;
        }
        out += boardToUtf8(entry.question) + '\n' + boardToUtf8(entry.answer) + '\n';
    }
}

void writeSeparated(const std::vector<PackEntry>& entries, char separator,
                    const PackOptions& options, std::string& out,
                    std::vector<PackProblem>& problems) {
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const PackEntry& entry = entries[i];
        // An entry is checked whole before anything is added to `out`, so a refused one leaves no
        // partial line behind.
        if (const std::string why = whyNotSeparated(entry, separator, options); !why.empty()) {
            cannotCarry(problems, entry, static_cast<long>(i), why);
            continue;
        }
        std::string answers = boardToUtf8(entry.answer);
        // Alternates are written only when several answers are allowed, as a reader without that
        // option would split the line in two. Answer "x" with alternates "y" and "z" becomes
        // "x|y|z".
        if (options.severalAnswers)
            for (const std::string& alternate : entry.alternates)
                answers += separator + boardToUtf8(alternate);
        const std::string question = boardToUtf8(entry.question);
        // The question goes to the end that lineTexts takes it from: last when the answer is
        // first, otherwise first. The line always holds a separator, so a question starting with
        // `#` is not read back as a comment.
        out +=
            options.answerFirst ? answers + separator + question : question + separator + answers;
        out += '\n';
    }
}

}  // namespace packs::detail
