// Fuzzes the question pack readers: the first byte picks a format and a charset, the rest is
// the pack. Whatever the bytes, reading gives entries on real lines and problems that name
// real entries; the checks run over the entries; and what a format's writer accepts of them
// reads back unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "questions/PackFormats.h"
#include "questions/PackLint.h"
#include "questions/PackText.h"

namespace {

constexpr packs::PackFormat FORMATS[] = {packs::PackFormat::Pairs,    packs::PackFormat::Star,
                                         packs::PackFormat::Backtick, packs::PackFormat::Pipe,
                                         packs::PackFormat::Blocks,   packs::PackFormat::Csv,
                                         packs::PackFormat::Json};
constexpr packs::PackCharset CHARSETS[] = {packs::PackCharset::Auto, packs::PackCharset::Utf8,
                                           packs::PackCharset::Cp437, packs::PackCharset::Latin1};

void require(bool condition) {
    if (!condition) std::abort();
}

long lineCount(std::string_view text) {
    long lines = 1;
    for (char c : text)
        if (c == '\n') ++lines;
    return lines;
}

void requireSound(const packs::PackRead& read, long lines) {
    for (const packs::PackEntry& entry : read.entries)
        require(entry.line >= 1 && entry.line <= lines);
    for (const packs::PackProblem& problem : read.problems) {
        require(problem.line >= 0 && problem.line <= lines);
        require(problem.entry == packs::NO_ENTRY ||
                (problem.entry >= 0 && problem.entry < static_cast<long>(read.entries.size())));
        require(!problem.text.empty());
    }
    if (!read.readable) require(!read.cause.empty());
}

// Entries that the writer of `format` took come back from its reader as they went in.
void requireRoundTrip(const packs::PackRead& read, packs::PackFormat format) {
    std::vector<packs::PackProblem> leftOut;
    const std::string text = packs::writePack(read.entries, format, leftOut);
    const packs::PackRead again = packs::readPack(text, format);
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
    if (size == 0) return 0;
    const packs::PackFormat format = FORMATS[data[0] % 7];
    packs::PackCharset charset = CHARSETS[(data[0] / 7) % 4];
    const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    if (charset == packs::PackCharset::Auto) charset = packs::detectPackCharset(bytes);
    const std::string utf8 = packs::packToUtf8(bytes, charset);
    std::string reason;
    packs::guessPackFormat(utf8, reason);
    require(!reason.empty());

    const packs::PackRead read = packs::readPack(utf8, format);
    requireSound(read, lineCount(utf8));
    for (const packs::PackProblem& problem : packs::lintEntries(read.entries, {}, -1))
        require(problem.entry >= 0 && problem.entry < static_cast<long>(read.entries.size()));
    if (read.readable) requireRoundTrip(read, format);
    return 0;
}
