// Tab-separated (or otherwise delimited) text without a header row: Quizlet's exports, Anki's
// "notes in plain text" with their `#key:value` header lines (`#separator:tab`, `#html:true`,
// `#deck column:2`, ...), and headerless CSV. Fields are CSV-quoted as those programs write
// them (libcsv); with `#html:true` their HTML is stripped to text (libxml2).
#include <csv.h>

#include <set>

#include "questions/HtmlText.h"
#include "questions/PackFormatsInternal.h"

namespace packs::detail {
namespace {

struct SeparatorName {
    const char* name;
    char separator;
};
constexpr SeparatorName SEPARATOR_NAMES[] = {{"tab", '\t'},  {"comma", ','}, {"semicolon", ';'},
                                             {"space", ' '}, {"pipe", '|'},  {"colon", ':'}};

// What the header lines of an Anki export say.
struct AnkiHeader {
    char separator = 0;             // 0: not said
    bool html = false;              // fields hold HTML
    std::set<std::size_t> taken;    // columns of the guid, note type, deck and tags (from 1)
    std::set<std::string> unknown;  // header keys that are none of these
    std::size_t lines = 0;          // header lines at the start of the text
};

// Takes one `#key:value` line; false when the line is no header line.
bool takeHeaderLine(std::string_view line, AnkiHeader& header) {
    const std::size_t colon = line.find(':');
    if (!line.starts_with('#') || colon == std::string_view::npos) return false;
    const std::string key = lowerCase(trimBlanks(line.substr(1, colon - 1)));
    const std::string_view value = trimBlanks(line.substr(colon + 1));
    if (key == "separator") return parseDelimiterName(value, header.separator);
    if (key == "html") {
        header.html = lowerCase(value) == "true";
    } else if (key.ends_with(" column")) {
        const int column = std::atoi(std::string(value).c_str());
        if (column > 0) header.taken.insert(static_cast<std::size_t>(column));
    } else if (key.find(' ') != std::string::npos || key.empty()) {
        return false;
    } else {
        header.unknown.insert(key);
    }
    return true;
}

AnkiHeader readHeader(std::string_view utf8) {
    AnkiHeader header;
    std::size_t at = 0;
    while (at < utf8.size()) {
        std::size_t end = utf8.find('\n', at);
        if (end == std::string_view::npos) end = utf8.size();
        std::string_view line = utf8.substr(at, end - at);
        if (line.ends_with('\r')) line.remove_suffix(1);
        if (!takeHeaderLine(line, header)) break;
        ++header.lines;
        at = end + 1;
    }
    return header;
}

// The columns of the question and the answer: those given, else the first two columns that no
// header line takes.
void fieldColumns(const PackOptions& options, const AnkiHeader& header, std::size_t& question,
                  std::size_t& answer) {
    question = static_cast<std::size_t>(options.questionColumn);
    answer = static_cast<std::size_t>(options.answerColumn);
    if (question > 0 && answer > 0) return;
    std::size_t free[2] = {0, 0};
    for (std::size_t column = 1, found = 0; found < 2; ++column)
        if (header.taken.count(column) == 0) free[found++] = column;
    question = free[0];
    answer = free[1];
}

bool needsQuotes(std::string_view field, char separator) {
    return field.empty() || trimBlanks(field) != field || field.front() == '#' ||
           field.find_first_of(std::string("\"\r\n") + separator) != std::string_view::npos;
}

void appendField(std::string_view field, std::string& out) {
    std::vector<char> quoted(field.size() * 2 + 2);
    out.append(quoted.data(), csv_write(quoted.data(), quoted.size(), field.data(), field.size()));
}

}  // namespace

}  // namespace packs::detail

namespace packs {

bool parseDelimiterName(std::string_view name, char& delimiter) {
    for (const detail::SeparatorName& entry : detail::SEPARATOR_NAMES) {
        if (detail::lowerCase(name) == entry.name) {
            delimiter = entry.separator;
            return true;
        }
    }
    if (name.size() != 1 || name[0] == '"' || name[0] == '\r' || name[0] == '\n') return false;
    delimiter = name[0];
    return true;
}

}  // namespace packs

namespace packs::detail {

void readTsv(std::string_view utf8, const PackOptions& options, PackRead& read) {
    const AnkiHeader header = readHeader(utf8);
    const char separator = options.delimiter != 0  ? options.delimiter
                           : header.separator != 0 ? header.separator
                                                   : '\t';
    std::size_t question = 0, answer = 0;
    fieldColumns(options, header, question, answer);
    long comments = 0;
    const CsvRowHandler row = [&](const std::vector<std::string>& fields, long line) {
        if (static_cast<std::size_t>(line) <= header.lines) return;
        if (fields.size() == 1 && fields[0].starts_with('#')) {
            ++comments;
            return;
        }
        if (!header.html) return addColumnsEntry(fields, line, question, answer, read);
        std::vector<std::string> text;
        for (const std::string& field : fields) text.push_back(htmlToText(field));
        addColumnsEntry(text, line, question, answer, read);
    };
    if (!readCsvRows(utf8, static_cast<unsigned char>(separator), false, row, read.cause)) {
        read.readable = false;
        return;
    }
    if (comments > 0) read.notes.push_back(countText(comments, "`#` comment line") + " skipped");
    if (!header.unknown.empty()) {
        std::string keys;
        for (const std::string& key : header.unknown) keys += (keys.empty() ? "#" : ", #") + key;
        read.notes.push_back("the header lines " + keys + " read and not used");
    }
}

void writeTsv(const std::vector<PackEntry>& entries, std::string& out,
              std::vector<PackProblem>& problems) {
    out += "#separator:tab\n#html:false\n";
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const std::string question = boardToUtf8(entries[i].question);
        const std::string answer = boardToUtf8(entries[i].answer);
        if (question.find('\x1A') != std::string::npos ||
            answer.find('\x1A') != std::string::npos) {
            problems.push_back(
                {entries[i].line, static_cast<long>(i), "a Ctrl-Z in the text ends a text file"});
            continue;
        }
        for (const std::string* field : {&question, &answer}) {
            if (needsQuotes(*field, '\t'))
                appendField(*field, out);
            else
                out += *field;
            out += field == &question ? '\t' : '\n';
        }
    }
}

}  // namespace packs::detail
