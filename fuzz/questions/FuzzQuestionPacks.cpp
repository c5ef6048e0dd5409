// Fuzzes the question pack readers: the first byte picks a format, the second a charset and the
// layout options, the rest is the pack. Whatever the bytes, the guess gives a reason; reading
// gives entries on real lines, alternates that are neither empty nor the answer, and problems
// that name real entries; the checks run over the entries; and what a format's writer accepts
// of them reads back unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "questions/PackFormats.h"
#include "questions/PackLint.h"
#include "questions/PackText.h"

namespace {

constexpr packs::PackFormat FORMATS[] = {
    packs::PackFormat::Pairs,   packs::PackFormat::Star,   packs::PackFormat::Backtick,
    packs::PackFormat::Pipe,    packs::PackFormat::Blocks, packs::PackFormat::Csv,
    packs::PackFormat::Json,    packs::PackFormat::Yaml,   packs::PackFormat::OpenTdb,
    packs::PackFormat::Choices, packs::PackFormat::Tsv};
constexpr packs::PackCharset CHARSETS[] = {packs::PackCharset::Auto, packs::PackCharset::Utf8,
                                           packs::PackCharset::Cp437, packs::PackCharset::Latin1,
                                           packs::PackCharset::Cp1252};

void require(bool condition) {
    if (!condition) std::abort();
}

long lineCount(std::string_view text) {
    long lines = 1;
    for (char c : text)
        if (c == '\n') ++lines;
    return lines;
}

// Bits of the second byte: 0 answer first, 1 several answers, 2 no choices, 3-4 columns, 5 a
// semicolon delimiter; bits 6-7 and the first byte's high bits pick the charset.
packs::PackOptions optionsOf(uint8_t bits) {
    packs::PackOptions options;
    options.answerFirst = (bits & 1) != 0;
    options.severalAnswers = (bits & 2) != 0;
    options.choices = (bits & 4) == 0;
    const int columns = (bits >> 3) & 3;
    if (columns == 1) options.questionColumn = 2, options.answerColumn = 1;
    if (columns == 2) options.questionColumn = 1, options.answerColumn = 3;
    if ((bits & 32) != 0) options.delimiter = ';';
    return options;
}

void requireSound(const packs::PackRead& read, long lines) {
    for (const packs::PackEntry& entry : read.entries) {
        require(entry.line >= 1 && entry.line <= lines);
        for (const std::string& alternate : entry.alternates)
            require(!alternate.empty() && alternate != entry.answer);
    }
    for (const packs::PackProblem& problem : read.problems) {
        require(problem.line >= 0 && problem.line <= lines);
        require(problem.entry == packs::NO_ENTRY ||
                (problem.entry >= 0 && problem.entry < static_cast<long>(read.entries.size())));
        require(!problem.text.empty());
    }
    if (!read.readable) require(!read.cause.empty());
}

// Entries that the writer of `format` took come back from its reader as they went in, laid out
// as the writer lays them out (the header-less columns and delimiters are the reader's only).
void requireRoundTrip(const packs::PackRead& read, packs::PackFormat format,
                      const packs::PackOptions& given) {
    packs::PackOptions options;
    options.answerFirst = given.answerFirst;
    options.severalAnswers = given.severalAnswers;
    std::vector<packs::PackProblem> leftOut;
    const std::string text = packs::writePack(read.entries, format, leftOut, options);
    const packs::PackRead again = packs::readPack(text, format, options);
    require(again.readable);
    require(again.entries.size() + leftOut.size() == read.entries.size());
    std::size_t next = 0;
    std::size_t skipped = 0;
    for (std::size_t i = 0; i < read.entries.size(); ++i) {
        if (skipped < leftOut.size() && leftOut[skipped].entry == static_cast<long>(i)) {
            ++skipped;
            continue;
        }
        require(again.entries[next].question == read.entries[i].question);
        require(again.entries[next].answer == read.entries[i].answer);
        ++next;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const packs::PackFormat format = FORMATS[(data[0] & 0x7F) % std::size(FORMATS)];
    const packs::PackOptions options = optionsOf(data[1]);
    packs::PackCharset charset = CHARSETS[(data[1] >> 6 | (data[0] & 0x80) >> 5) % 5];
    const std::string_view bytes(reinterpret_cast<const char*>(data + 2), size - 2);
    if (charset == packs::PackCharset::Auto) charset = packs::detectPackCharset(bytes);
    const std::string utf8 = packs::packToUtf8(bytes, charset);
    require(!packs::guessPack(utf8).reason.empty());

    const packs::PackRead read = packs::readPack(utf8, format, options);
    requireSound(read, lineCount(utf8));
    for (const packs::PackProblem& problem : packs::lintEntries(read.entries, {}, -1))
        require(problem.entry >= 0 && problem.entry < static_cast<long>(read.entries.size()));
    if (read.readable) requireRoundTrip(read, format, options);
    return 0;
}
