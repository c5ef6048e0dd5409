// The CSV pack format through libcsv: a header row naming the question and answer columns (in
// any order, among others), then one row per question, quoted as RFC 4180 says; or, with the
// columns given by number, rows without a header. The row reader serves the tab-separated
// format too.
#include <csv.h>

#include <algorithm>

#include "questions/PackFormatsInternal.h"

namespace packs::detail {
namespace {

// What libcsv's callbacks share, handed to them as their `data` pointer. readCsvRows moves `line`
// on; the callbacks collect the fields and pass on each finished row.
struct RowFeed {
    const CsvRowHandler* handler = nullptr;
    long line = 1;     // the line being fed to the parser
    long rowLine = 0;  // the line the current row began on
    std::vector<std::string> fields;
};

// libcsv calls this at the end of each field. An empty `fields` marks the first field of a row,
// the moment at which the row's line is noted.
void endField(void* text, std::size_t length, void* data) {
    auto& feed = *static_cast<RowFeed*>(data);
    if (feed.fields.empty()) feed.rowLine = feed.line;
    feed.fields.emplace_back(static_cast<const char*>(text), length);
}

void endRow(int, void* data) {
    auto& feed = *static_cast<RowFeed*>(data);
    (*feed.handler)(feed.fields, feed.rowLine);
    // Clearing does more than free the texts: endField knows a new row by the empty list. The
    // handler gets a reference to this list, so it must copy what it wants to keep.
    feed.fields.clear();
}

// The columns named question and answer in a header row.
struct HeaderColumns {
    bool seen = false;
    std::size_t question = 0;  // from 1; 0: not named
    std::size_t answer = 0;
};

// Names are compared trimmed and in lower case, and the first column of a name wins. `ID, Answer
// ,QUESTION` gives answer 2 and question 3.
void takeHeader(const std::vector<std::string>& fields, HeaderColumns& header) {
    header.seen = true;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const std::string name = lowerCase(trimBlanks(fields[i]));
        if (name == "question" && header.question == 0) header.question = i + 1;
        if (name == "answer" && header.answer == 0) header.answer = i + 1;
    }
}

}  // namespace

// Feeds the text to libcsv and calls `row` for each row, in order. On false, `cause` says why, but
// the rows before the break have already been handed over.
bool readCsvRows(std::string_view utf8, unsigned char delimiter, bool strict,
                 const CsvRowHandler& row, std::string& cause) {
    csv_parser parser;
    if (csv_init(&parser, strict ? CSV_STRICT | CSV_STRICT_FINI : 0) != 0) {
        cause = "the CSV reader could not start";
        return false;
    }
    csv_set_delim(&parser, delimiter);
    RowFeed feed;
    feed.handler = &row;
    std::size_t start = 0;
    bool broken = false;
    while (start < utf8.size() && !broken) {
        // Fed one line at a time just so that `feed.line` is right in the callbacks and in an
        // error. The parser keeps its state between calls, so a quoted field may run over several
        // pieces.
        std::size_t end = utf8.find('\n', start);
        end = end == std::string_view::npos ? utf8.size() : end + 1;
        const std::string_view piece = utf8.substr(start, end - start);
        // libcsv takes fewer bytes than it was given when it meets an error; the line is then not
        // counted on, so `cause` names the line at fault.
        if (csv_parse(&parser, piece.data(), piece.size(), endField, endRow, &feed) != piece.size())
            broken = true;
        else if (piece.ends_with('\n'))
            ++feed.line;
        start = end;
    }
    // Hands over a last row that has no line end; in strict mode it also fails on a quote still
    // open at the end of the text.
    if (!broken && csv_fini(&parser, endField, endRow, &feed) != 0) broken = true;
    if (broken)
        cause = "line " + std::to_string(feed.line) + ": " + csv_strerror(csv_error(&parser)) +
                " (a quote out of place?)";
    csv_free(&parser);
    return !broken;
}

void addColumnsEntry(const std::vector<std::string>& fields, long line, std::size_t question,
                     std::size_t answer, PackRead& read) {
    // Columns count from 1 and neither may be 0, as both are lowered by one below. Question 2 and
    // answer 4 need a row of at least 4 fields.
    const std::size_t needed = std::max(question, answer);
    if (fields.size() < needed) {
        read.problems.push_back(
            {line, NO_ENTRY,
             "a row of " + countText(static_cast<long>(fields.size()), "field") +
                 ", too few for its question (column " + std::to_string(question) +
                 ") and answer (column " + std::to_string(answer) + ")"});
        return;
    }
    addEntry(read, fields[question - 1], fields[answer - 1], line);
}

void readCsv(std::string_view utf8, const PackOptions& options, PackRead& read) {
    // Both column numbers are needed; with just one of them the header is read as usual.
    const bool headerless = options.questionColumn > 0 && options.answerColumn > 0;
    HeaderColumns header;
    if (headerless) {
        // Marking the header as seen makes the first row a question.
        header = {true, static_cast<std::size_t>(options.questionColumn),
                  static_cast<std::size_t>(options.answerColumn)};
    }
    // If the header lacks a column, the rows after it are passed over without a problem for each;
    // the one cause is set after the reading.
    const CsvRowHandler row = [&](const std::vector<std::string>& fields, long line) {
        if (!header.seen)
            takeHeader(fields, header);
        else if (header.question != 0 && header.answer != 0)
            addColumnsEntry(fields, line, header.question, header.answer, read);
    };
    if (!readCsvRows(utf8, CSV_COMMA, true, row, read.cause)) {
        read.readable = false;
    } else if (!header.seen) {
        read.readable = false;
        read.cause = "the CSV text is empty: it needs a header with question and answer";
    } else if (header.question == 0 || header.answer == 0) {
        read.readable = false;
        read.cause =
            "the header (line 1) names no question and answer columns (--columns Q,A reads "
            "rows without a header)";
    }
}

void writeCsv(const std::vector<PackEntry>& entries, std::string& out) {
    out += "question,answer\r\n";
    std::vector<char> quoted;
    for (const PackEntry& entry : entries) {
        bool first = true;
        for (const std::string* text : {&entry.question, &entry.answer}) {
            const std::string utf8 = boardToUtf8(*text);
            // The most csv_write can need: each byte a quote and so doubled, plus the two around
            // the field. A text of 3 bytes gets room for 8.
            quoted.resize(utf8.size() * 2 + 2);
            const std::size_t length =
                csv_write(quoted.data(), quoted.size(), utf8.data(), utf8.size());
            if (!first) out += ',';
            out.append(quoted.data(), length);
            first = false;
        }
        out += "\r\n";
    }
}

}  // namespace packs::detail
