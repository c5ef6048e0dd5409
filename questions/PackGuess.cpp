// The guess of a pack's format: each candidate format, in a fixed order, looks at the first
// lines and either takes the pack (saying why) or says why not. The structured formats go
// first (JSON, the Open Trivia Database, Anki's headers, multiple choice, YAML, blocks, CSV);
// then a separator that stands on most lines; and the line pairs last, only for lines that do
// not look like markup, choices or key/value data. When none takes the pack, nothing is
// guessed and the reasons of all are given.
#include <algorithm>
#include <cctype>

#include "importer/LineReader.h"
#include "questions/PackFormats.h"
#include "questions/PackFormatsInternal.h"

namespace packs {
namespace {

constexpr std::size_t SAMPLE_BYTES = 64 * 1024;
constexpr std::size_t SAMPLE_LINES = 200;
constexpr std::size_t SEPARATOR_LINES = 20;  // the lines a separator must mostly stand on
constexpr std::size_t EXAMPLE_LENGTH = 40;

using detail::lowerCase;
using detail::trimBlanks;

// The pack's first non-blank lines, and where its text begins.
struct Sample {
    std::string_view text;
    std::vector<qzload::TextLine> lines;
    char firstCharacter = 0;  // the first one that is no blank; 0 for a blank text
};

struct Verdict {
    bool takes = false;
    PackFormat format = PackFormat::Pairs;
    PackOptions options;
    std::string why;  // why it takes the pack, or why not
};

Verdict takes(PackFormat format, std::string why, PackOptions options = {}) {
    return {true, format, options, std::move(why)};
}

Verdict refuses(std::string why) {
    return {false, PackFormat::Pairs, {}, std::move(why)};
}

// "3 of the first 20 lines".
std::string linesOf(std::size_t count, std::size_t total) {
    return std::to_string(count) + " of the first " +
           detail::countText(static_cast<long>(total), "line");
}

// A line to show in a reason, cut short.
std::string example(std::string_view line) {
    std::string text(trimBlanks(line).substr(0, EXAMPLE_LENGTH));
    return "`" + text + (trimBlanks(line).size() > EXAMPLE_LENGTH ? "...`" : "`");
}

bool startsWithLower(std::string_view line, std::string_view prefix) {
    return lowerCase(trimBlanks(line).substr(0, prefix.size())) == prefix;
}

Verdict sniffJson(const Sample& sample) {
    if (sample.firstCharacter == '[') return takes(PackFormat::Json, "the text begins with '['");
    return refuses("the text does not begin with '['");
}

Verdict sniffOpenTdb(const Sample& sample) {
    if (sample.firstCharacter != '{') return refuses("the text does not begin with '{'");
    if (sample.text.find("\"results\"") == std::string_view::npos)
        return refuses("a JSON object without the \"results\" list of the Open Trivia Database");
    return takes(PackFormat::OpenTdb, "a JSON object with a \"results\" list");
}

Verdict sniffAnki(const Sample& sample) {
    if (!sample.lines.empty() && (startsWithLower(sample.lines[0].text, "#separator:") ||
                                  startsWithLower(sample.lines[0].text, "#html:")))
        return takes(PackFormat::Tsv, "the first line is a header line of an Anki export (" +
                                          example(sample.lines[0].text) + ")");
    return refuses("no header line of an Anki export (#separator:, #html:)");
}

Verdict sniffChoices(const Sample& sample) {
    std::size_t items = 0, answers = 0;
    for (const qzload::TextLine& line : sample.lines) {
        items += line.text.starts_with("#Q");
        answers += line.text.starts_with("^");
    }
    if (items == 0) return refuses("no `#Q` line begins an item");
    if (answers * 4 < items * 3)
        return refuses(detail::countText(static_cast<long>(items), "`#Q` line") + " but " +
                       std::to_string(answers) + " `^` lines with answers");
    return takes(PackFormat::Choices, detail::countText(static_cast<long>(items), "`#Q` line") +
                                          " and " + std::to_string(answers) +
                                          " `^` lines in the first lines");
}

bool isYamlListItem(std::string_view line) {
    const std::string_view text = trimBlanks(line);
    return text == "-" || text.starts_with("- ");
}

bool isYamlKey(std::string_view line) {
    const std::string_view text = trimBlanks(line);
    return !text.empty() && text.front() != '-' && text.find(':') != std::string_view::npos;
}

Verdict sniffYaml(const Sample& sample) {
    std::size_t items = 0, keys = 0;
    for (const qzload::TextLine& line : sample.lines) {
        items += isYamlListItem(line.text);
        keys += isYamlKey(line.text) || line.text.starts_with('#');
    }
    const std::size_t total = sample.lines.size();
    if (items > 0 && items * 6 >= total && keys > 0 && (items + keys) * 4 >= total * 3)
        return takes(PackFormat::Yaml, std::to_string(keys) + " keys and " + std::to_string(items) +
                                           " list items (`- answer`) in " +
                                           linesOf(items + keys, total));
    return refuses(linesOf(items, total) + " are YAML list items (`- answer`)");
}

bool isBlockLabelLine(std::string_view line) {
    for (const char* label : {"question:", "answer:", "category:", "author:", "regexp:", "tip:",
                              "level:", "score:", "comment:"})
        if (startsWithLower(line, label)) return true;
    return false;
}

Verdict sniffBlocks(const Sample& sample) {
    for (const qzload::TextLine& line : sample.lines) {
        if (line.text.starts_with('#')) continue;
        if (isBlockLabelLine(line.text))
            return takes(PackFormat::Blocks,
                         line.number == sample.lines.front().number
                             ? "the first line begins with a label such as 'Question:'"
                             : "the first line past `#` comments begins with a label such as "
                               "'Question:'");
        break;
    }
    return refuses("the first line (past `#` comments) has no label such as `Question:`");
}

Verdict sniffCsv(const Sample& sample) {
    const std::string lower = sample.lines.empty() ? "" : lowerCase(sample.lines[0].text);
    if (lower.find(',') != std::string::npos && lower.find("question") != std::string::npos &&
        lower.find("answer") != std::string::npos)
        return takes(PackFormat::Csv, "the first line is a header naming question and answer");
    return refuses("the first line is no header naming question and answer between commas");
}

struct SeparatorFormat {
    char separator;
    PackFormat format;
};
constexpr SeparatorFormat SEPARATORS[] = {{'*', PackFormat::Star},
                                          {'`', PackFormat::Backtick},
                                          {'|', PackFormat::Pipe},
                                          {'\t', PackFormat::Tsv}};

std::string separatorName(char separator) {
    return separator == '\t' ? "a tab" : "'" + std::string(1, separator) + "'";
}

// The lines that hold the separator, among those of the sample that are no `#` comment.
std::vector<std::string_view> holding(const Sample& sample, char separator) {
    std::vector<std::string_view> lines;
    for (const qzload::TextLine& line : sample.lines)
        if (line.text.find(separator) != std::string::npos) lines.push_back(line.text);
    return lines;
}

// The answer first: the part before the first separator is the shorter one on nine lines in
// ten (of three lines at least). Adds its reason.
bool answerStandsFirst(const std::vector<std::string_view>& lines, char separator,
                       std::string& reason) {
    std::size_t shorterFirst = 0;
    for (std::string_view line : lines) {
        const std::size_t at = line.find(separator);
        shorterFirst +=
            trimBlanks(line.substr(0, at)).size() < trimBlanks(line.substr(at + 1)).size();
    }
    if (lines.size() < 3 || shorterFirst * 10 < lines.size() * 9) return false;
    reason += "; the answer stands first: the part before " + separatorName(separator) +
              " is the shorter on " + std::to_string(shorterFirst) + " of " +
              detail::countText(static_cast<long>(lines.size()), "line");
    return true;
}

// Several answers: of the lines that hold the separator more than once, three in four have a
// question part that ends with '?'. Adds its reason, or a note that such lines were read with
// the question holding the separator.
bool severalAnswersStand(const std::vector<std::string_view>& lines, char separator,
                         bool answerFirst, std::string& reason) {
    std::size_t several = 0, asking = 0;
    for (std::string_view line : lines) {
        if (std::count(line.begin(), line.end(), separator) < 2) continue;
        ++several;
        const std::string_view question =
            trimBlanks(answerFirst ? line.substr(line.rfind(separator) + 1)
                                   : line.substr(0, line.find(separator)));
        asking += question.ends_with('?');
    }
    if (several == 0) return false;
    const std::string count = detail::countText(static_cast<long>(several), "line");
    if (asking * 4 >= several * 3) {
        reason += "; several answers: " + count + " hold " + separatorName(separator) +
                  " more than once after a question ending in '?'";
        return true;
    }
    reason += "; " + count + " hold " + separatorName(separator) +
              " more than once, read as a question holding it (--several-answers reads further "
              "answers)";
    return false;
}

// A `#` line that holds none of the separators: a comment, which the one-line formats skip.
bool isComment(std::string_view line) {
    return line.starts_with('#') && line.find_first_of("*`|\t") == std::string_view::npos;
}

Verdict sniffSeparated(const Sample& whole) {
    Sample sample;
    for (const qzload::TextLine& line : whole.lines)
        if (!isComment(line.text)) sample.lines.push_back(line);
    const std::size_t total = std::min(sample.lines.size(), SEPARATOR_LINES);
    const SeparatorFormat* best = nullptr;
    std::size_t bestHolding = 0;
    for (const SeparatorFormat& entry : SEPARATORS) {
        const std::size_t count = static_cast<std::size_t>(
            std::count_if(sample.lines.begin(), sample.lines.begin() + static_cast<long>(total),
                          [&](const qzload::TextLine& line) {
                              return line.text.find(entry.separator) != std::string::npos;
                          }));
        if (count > bestHolding) best = &entry, bestHolding = count;
    }
    // A separator on three lines in four makes its format, so that a few faulty lines are
    // reported as such instead of turning the pack into pairs.
    if (best == nullptr || bestHolding * 4 < total * 3)
        return refuses("no separator stands on three lines in four" +
                       (best == nullptr ? std::string()
                                        : " (" + separatorName(best->separator) + " on " +
                                              linesOf(bestHolding, total) + ")"));
    std::string reason =
        total == 1 ? "the only line holds " + separatorName(best->separator)
                   : linesOf(bestHolding, total) + " hold " + separatorName(best->separator);
    const std::vector<std::string_view> lines = holding(sample, best->separator);
    PackOptions options;
    options.answerFirst = answerStandsFirst(lines, best->separator, reason);
    if (best->format == PackFormat::Tsv) {
        if (options.answerFirst) options.questionColumn = 2, options.answerColumn = 1;
        options.answerFirst = false;
    } else {
        options.severalAnswers =
            severalAnswersStand(lines, best->separator, options.answerFirst, reason);
    }
    return takes(best->format, reason, options);
}

// A line that line pairs would take for a question or an answer, though it is markup, a choice
// of a multiple-choice item ("B) Kabul", or "B Kabul" after an answer or a choice) or key/value
// data ("name: value", "name = value").
bool looksLikeData(std::string_view line, bool afterChoice) {
    const std::string_view text = trimBlanks(line);
    if (text.empty()) return false;
    if (std::string_view("<{}[]^").find(text.front()) != std::string_view::npos ||
        text.starts_with("#Q"))
        return true;
    if (text.find("</") != std::string_view::npos || text.find("<br") != std::string_view::npos)
        return true;
    if (text.size() > 2 && text[0] >= 'A' && text[0] <= 'F' &&
        (text[1] == ')' || text[1] == '.' || (text[1] == ' ' && afterChoice)))
        return true;
    std::size_t key = 0;
    while (key < text.size() && (std::isalnum(static_cast<unsigned char>(text[key])) ||
                                 text[key] == '_' || text[key] == '-'))
        ++key;
    const std::string_view rest = trimBlanks(text.substr(key));
    return key > 0 && (rest.starts_with(':') || rest.starts_with('=')) &&
           !trimBlanks(rest.substr(1)).empty();
}

// Line pairs take any lines, so they are the last candidate, and refuse lines of which a third
// or more look like data.
Verdict sniffPairs(const Sample& sample) {
    std::size_t data = 0;
    const qzload::TextLine* first = nullptr;
    bool afterChoice = false;
    for (const qzload::TextLine& line : sample.lines) {
        const bool looks = looksLikeData(line.text, afterChoice);
        afterChoice =
            looks && (line.text.starts_with('^') || (line.text[0] >= 'A' && line.text[0] <= 'F'));
        if (!looks) continue;
        if (++data == 1) first = &line;
    }
    const std::size_t total = sample.lines.size();
    if (data * 3 >= total)
        return refuses(linesOf(data, total) +
                       " look like markup, choices or key/value data, not questions and "
                       "answers (line " +
                       std::to_string(first->number) + ": " + example(first->text) + ")");
    return takes(PackFormat::Pairs,
                 "no separator stands on three lines in four, so the lines are question and "
                 "answer pairs");
}

struct Candidate {
    const char* name;
    Verdict (*sniff)(const Sample&);
};
constexpr Candidate CANDIDATES[] = {
    {"json", sniffJson},       {"opentdb", sniffOpenTdb},
    {"tsv (Anki)", sniffAnki}, {"choices", sniffChoices},
    {"yaml", sniffYaml},       {"blocks", sniffBlocks},
    {"csv", sniffCsv},         {"star, backtick, pipe or tsv", sniffSeparated},
    {"pairs", sniffPairs},
};

Sample sampleOf(std::string_view utf8) {
    Sample sample;
    sample.text = utf8.substr(0, SAMPLE_BYTES);
    if (const std::size_t first = sample.text.find_first_not_of(" \t\r\n");
        first != std::string_view::npos)
        sample.firstCharacter = sample.text[first];
    for (qzload::TextLine& line : qzload::splitLines(sample.text)) {
        if (trimBlanks(line.text).empty()) continue;
        sample.lines.push_back(std::move(line));
        if (sample.lines.size() == SAMPLE_LINES) break;
    }
    return sample;
}

}  // namespace

PackGuess guessPack(std::string_view utf8) {
    const Sample sample = sampleOf(utf8);
    PackGuess guess;
    if (sample.lines.empty()) {
        guess.reason = "the text has no lines";
        return guess;
    }
    std::string tried;
    for (const Candidate& candidate : CANDIDATES) {
        Verdict verdict = candidate.sniff(sample);
        if (verdict.takes) {
            guess = {true, verdict.format, verdict.options, std::move(verdict.why)};
            return guess;
        }
        tried += std::string(tried.empty() ? "" : "; ") + candidate.name + ": " + verdict.why;
    }
    guess.reason = "no format explains most lines (" + tried + ")";
    return guess;
}

PackFormat guessPackFormat(std::string_view utf8, std::string& reason) {
    const PackGuess guess = guessPack(utf8);
    reason = guess.reason;
    return guess.format;
}

}  // namespace packs
