// The CSV pack format through libcsv: a header row naming the question and answer columns (in
// any order, among others), then one row per question, quoted as RFC 4180 says.
#include <csv.h>

#include <optional>

#include "questions/PackFormatsInternal.h"

namespace packs::detail {
namespace {

struct CsvRows {
    PackRead* read = nullptr;
    long line = 1;     // the line being fed to the parser
    long rowLine = 0;  // the line the current row began on
    std::vector<std::string> fields;
    bool headerSeen = false;
    std::optional<std::size_t> questionColumn;
    std::optional<std::size_t> answerColumn;
};

std::string lowerCase(std::string_view text) {
    std::string out(trimBlanks(text));
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

void takeHeader(CsvRows& rows) {
    rows.headerSeen = true;
    for (std::size_t i = 0; i < rows.fields.size(); ++i) {
        const std::string name = lowerCase(rows.fields[i]);
        if (name == "question" && !rows.questionColumn) rows.questionColumn = i;
        if (name == "answer" && !rows.answerColumn) rows.answerColumn = i;
    }
}

void endField(void* text, std::size_t length, void* data) {
    auto& rows = *static_cast<CsvRows*>(data);
    if (rows.fields.empty()) rows.rowLine = rows.line;
    rows.fields.emplace_back(static_cast<const char*>(text), length);
}

void endRow(int, void* data) {
    auto& rows = *static_cast<CsvRows*>(data);
    if (!rows.headerSeen) {
        takeHeader(rows);
    } else if (rows.questionColumn && rows.answerColumn) {
        const std::size_t needed = std::max(*rows.questionColumn, *rows.answerColumn) + 1;
        if (rows.fields.size() < needed)
            rows.read->problems.push_back({rows.rowLine, NO_ENTRY,
                                           "the row has " + std::to_string(rows.fields.size()) +
                                               " fields; the header has " + std::to_string(needed) +
                                               " up to the question and answer"});
        else
            addEntry(*rows.read, rows.fields[*rows.questionColumn], rows.fields[*rows.answerColumn],
                     rows.rowLine);
    }
    rows.fields.clear();
}

}  // namespace

void readCsv(std::string_view utf8, PackRead& read) {
    csv_parser parser;
    if (csv_init(&parser, CSV_STRICT | CSV_STRICT_FINI) != 0) {
        read.readable = false;
        read.cause = "the CSV reader could not start";
        return;
    }
    CsvRows rows;
    rows.read = &read;
    std::size_t start = 0;
    bool broken = false;
    while (start < utf8.size() && !broken) {
        std::size_t end = utf8.find('\n', start);
        end = end == std::string_view::npos ? utf8.size() : end + 1;
        const std::string_view piece = utf8.substr(start, end - start);
        if (csv_parse(&parser, piece.data(), piece.size(), endField, endRow, &rows) != piece.size())
            broken = true;
        else if (piece.ends_with('\n'))
            ++rows.line;
        start = end;
    }
    if (!broken && csv_fini(&parser, endField, endRow, &rows) != 0) broken = true;
    if (broken) {
        read.readable = false;
        read.cause = "line " + std::to_string(rows.line) + ": " + csv_strerror(csv_error(&parser)) +
                     " (a quote out of place?)";
    } else if (!rows.headerSeen) {
        read.readable = false;
        read.cause = "the CSV text is empty: it needs a header with question and answer";
    } else if (!rows.questionColumn || !rows.answerColumn) {
        read.readable = false;
        read.cause = "the header (line 1) names no question and answer columns";
    }
    csv_free(&parser);
}

void writeCsv(const std::vector<PackEntry>& entries, std::string& out) {
    out += "question,answer\r\n";
    std::vector<char> quoted;
    for (const PackEntry& entry : entries) {
        bool first = true;
        for (const std::string* text : {&entry.question, &entry.answer}) {
            const std::string utf8 = boardToUtf8(*text);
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
