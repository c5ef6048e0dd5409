// The table of pack formats: names and the dispatch to each format's reader and writer; and
// the helpers the readers share.
#include "questions/PackFormats.h"

#include <tuple>

#include "questions/OpenTdb.h"
#include "questions/PackFormatsInternal.h"
#include "questions/PackText.h"
#include "questions/PlayableChoices.h"

namespace packs {
namespace {

// Where a format's text carries the credits of its questions.
enum class CreditPlace : uint8_t { None, Comments, Items };

// One row per format. Parsing, naming, the separator passed to the one-line reader and writer, and
// the placing of credits all go through these rows, so a format's traits are stated once.
struct FormatEntry {
    PackFormat format;
    const char* name;
    char separator;  // of the one-line formats; 0 for the others
    CreditPlace credits;
};

// The order counts twice: packFormatNames lists the names in it, and entryOf falls back to the
// first row. Names must be lower case, because parsePackFormat folds only the text it is given.
constexpr FormatEntry FORMATS[] = {
    {PackFormat::Pairs, "pairs", 0, CreditPlace::None},
    {PackFormat::Star, "star", '*', CreditPlace::Comments},
    {PackFormat::Backtick, "backtick", '`', CreditPlace::Comments},
    {PackFormat::Pipe, "pipe", '|', CreditPlace::Comments},
    {PackFormat::Blocks, "blocks", 0, CreditPlace::Comments},
    {PackFormat::Csv, "csv", 0, CreditPlace::None},
    {PackFormat::Json, "json", 0, CreditPlace::Items},
    {PackFormat::Yaml, "yaml", 0, CreditPlace::Comments},
    {PackFormat::OpenTdb, "opentdb", 0, CreditPlace::Items},
    {PackFormat::Choices, "choices", 0, CreditPlace::Comments},
    {PackFormat::Tsv, "tsv", 0, CreditPlace::None},
};

const FormatEntry& entryOf(PackFormat format) {
    for (const FormatEntry& entry : FORMATS)
        if (entry.format == format) return entry;
    // A format without a row gets the Pairs row, so the returned reference always refers to a
    // table entry.
    return FORMATS[0];
}

// Board text compared as sameText does: letter case aside.
bool sameLetters(const std::string& a, const std::string& b) {
    // Only A to Z are folded, so two texts that differ in the case of an accented letter count as
    // different.
    return detail::lowerCase(a) == detail::lowerCase(b);
}

// A text that lost characters on its way to board text is a problem of its entry, naming the
// characters when the text was valid UTF-8.
void reportLost(PackRead& read, long line, long index, long item, int lost, const std::string& part,
                std::string_view utf8) {
    if (lost == 0) return;
    const std::string lacking = charactersBoardLacks(utf8);
    // `check` keeps its null default, which marks a problem that always leaves its question out.
    read.problems.push_back(
        {line, index,
         "the " + part + " holds " + detail::countText(lost, "character") +
             (lacking.empty() ? std::string(" that is not valid UTF-8 or that the board's "
                                            "character set (CP437) lacks")
                              : " that the board's character set (CP437) lacks: " + lacking),
         item});
}

}  // namespace

bool parsePackFormat(std::string_view name, PackFormat& format) {
    const std::string key = detail::lowerCase(name);
    for (const FormatEntry& entry : FORMATS) {
        if (key == entry.name) {
            format = entry.format;
            return true;
        }
    }
    // `format` is assigned only on a match, so the caller's value survives an unknown name.
    return false;
}

const char* packFormatName(PackFormat format) {
    return entryOf(format).name;
}

std::string packFormatNames() {
    std::string names;
    for (const FormatEntry& entry : FORMATS) {
        if (!names.empty()) names += '|';
        names += entry.name;
    }
    return names;
}

PackRead readPack(std::string_view utf8, PackFormat format, const PackOptions& options) {
    PackRead read;
    switch (format) {
    case PackFormat::Pairs:
        detail::readPairs(utf8, read);
        break;
    case PackFormat::Star:
    case PackFormat::Backtick:
    case PackFormat::Pipe:
        // The three one-line formats share a reader and differ only in the separator, which comes
        // from the table; writePack does the same with writeSeparated.
        detail::readSeparated(utf8, entryOf(format).separator, options, read);
        break;
    case PackFormat::Blocks:
        detail::readBlocks(utf8, read);
        break;
    case PackFormat::Csv:
        detail::readCsv(utf8, options, read);
        break;
    case PackFormat::Json:
        detail::readJson(utf8, read);
        break;
    case PackFormat::Yaml:
        detail::readYaml(utf8, read);
        break;
    case PackFormat::OpenTdb:
        readOpenTdb(utf8, OpenTdbEncoding::Auto, options.choices, read);
        break;
    case PackFormat::Choices:
        detail::readChoices(utf8, options, read);
        break;
    case PackFormat::Tsv:
        detail::readTsv(utf8, options, read);
        break;
    }
    return read;
}

bool packCarriesCredits(PackFormat format) {
    return entryOf(format).credits != CreditPlace::None;
}

std::string writePack(const std::vector<PackEntry>& entries, PackFormat format,
                      std::vector<PackProblem>& problems, const PackOptions& options) {
    std::string out;
    switch (format) {
    case PackFormat::Pairs:
        detail::writePairs(entries, out, problems);
        break;
    case PackFormat::Star:
    case PackFormat::Backtick:
    case PackFormat::Pipe:
        detail::writeSeparated(entries, entryOf(format).separator, options, out, problems);
        break;
    case PackFormat::Blocks:
        detail::writeBlocks(entries, out, problems);
        break;
    case PackFormat::Csv:
        detail::writeCsv(entries, out);
        break;
    case PackFormat::Json:
        detail::writeJson(entries, out);
        break;
    case PackFormat::Yaml:
        detail::writeYaml(entries, out, problems);
        break;
    case PackFormat::OpenTdb:
        writeOpenTdb(entries, out, problems);
        break;
    case PackFormat::Choices:
        detail::writeChoices(entries, out, problems);
        break;
    case PackFormat::Tsv:
        detail::writeTsv(entries, out, problems);
        break;
    }
    // The comment lines go in front once the body is written, because the writers of these formats
    // do not have to know about them. The ranges come from the whole `entries` list and its `line`
    // numbers, not from the text in `out`.
    if (entryOf(format).credits == CreditPlace::Comments)
        out.insert(0, detail::creditComments(entries));
    return out;
}

namespace detail {

void addEntry(PackRead& read, const EntryTexts& texts, long line) {
    PackEntry entry;
    entry.line = line;
    entry.kind = texts.kind;
    if (entry.kind == QuestionKind::Plain) {
        // A question made playable elsewhere, back from a format that keeps only its text.
        std::string itemQuestion;
        std::vector<std::string> wrong;
        // Only the kind is kept from this call: `itemQuestion` and `wrong` just receive the other
        // results, and the entry's question and answer are still made from `texts` below.
        itemOfPlayable(texts.question, texts.answer, itemQuestion, wrong, entry.kind);
    }
    entry.item = texts.item;
    // Taken before the entry is appended, so it equals the position the entry will have, which is
    // what its problems must refer to.
    const long index = static_cast<long>(read.entries.size());
    const int lostInQuestion = toBoardText(texts.question, entry.question);
    const int lostInAnswer = toBoardText(texts.answer, entry.answer);
    // Losses in alternates wait here until the question's and the answer's have been reported, so
    // problems follow the order of the texts. The views point into `texts.alternates`, which
    // outlives this list.
    std::vector<std::tuple<int, std::size_t, std::string_view>> lostInAlternates;
    for (const std::string& alternate : texts.alternates) {
        std::string board;
        const int lost = toBoardText(trimBlanks(alternate), board);
        if (board.empty()) continue;
        // Repeats are judged on board text, after conversion, so alternates that become the same
        // on the board are stored once even if their UTF-8 differed.
        bool repeated = sameLetters(board, entry.answer);
        for (const std::string& earlier : entry.alternates) repeated |= sameLetters(board, earlier);
        if (repeated) continue;
        entry.alternates.push_back(board);
        // The size after the append is the alternate's number from 1 among those kept. With the
        // answer "Paris" and the alternates "paris", "" and "Lutetia", the first two are dropped
        // and a loss in "Lutetia" is reported for "other answer 1".
        if (lost > 0) lostInAlternates.emplace_back(lost, entry.alternates.size(), alternate);
    }
    // `entry` is moved from here on, so the reports below use `index` and `texts` instead.
    read.entries.push_back(std::move(entry));
    reportLost(read, line, index, texts.item, lostInQuestion, "question", texts.question);
    reportLost(read, line, index, texts.item, lostInAnswer, "answer", texts.answer);
    for (const auto& [lost, number, text] : lostInAlternates)
        reportLost(read, line, index, texts.item, lost, "other answer " + std::to_string(number),
                   text);
}

// For formats that give just a question and an answer: the kind stays Plain, so the other overload
// still looks for a playable item, and the item number stays 0.
void addEntry(PackRead& read, std::string_view question, std::string_view answer, long line) {
    EntryTexts texts;
    texts.question = question;
    texts.answer = answer;
    addEntry(read, texts, line);
}

std::string_view trimBlanks(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    // The result is a view into the caller's text and must not outlive it. Line ends are not
    // blanks here and stay.
    return text;
}

// Works byte by byte without the locale. Bytes of multi-byte UTF-8 characters lie outside A to Z,
// so they pass unchanged and the length stays the same.
std::string lowerCase(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::string boardToUtf8(std::string_view board) {
    std::string out;
    fromBoardText(board, PackCharset::Utf8, out);
    return out;
}

// Groups neighbouring entries only: a credit that returns after a different one gets a second
// line. Entries numbered 1 to 4 with the credits A, A, none and B give "# questions 1 to 2: A" and
// "# question 4: B".
std::string creditComments(const std::vector<PackEntry>& entries) {
    std::string out;
    for (std::size_t first = 0; first < entries.size();) {
        std::size_t last = first;
        while (last + 1 < entries.size() && entries[last + 1].credit == entries[first].credit)
            ++last;
        if (!entries[first].credit.empty()) {
            const std::string from = std::to_string(entries[first].line);
            const std::string to = std::to_string(entries[last].line);
            out += "# " + (first == last ? "question " + from : "questions " + from + " to " + to) +
                   ": " + entries[first].credit + "\n";
        }
        // Steps past the whole run, credited or not; as `last` is never below `first`, each round
        // advances by at least one entry.
        first = last + 1;
    }
    return out;
}

std::string countText(long count, const std::string& noun) {
    // Only a count of 1 takes the bare noun, so 0 gives "0 lines"; the noun must form its plural
    // with a plain "s".
    return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

}  // namespace detail
}  // namespace packs
