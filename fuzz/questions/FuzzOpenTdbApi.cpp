// Fuzzes the readers of the Open Trivia Database API's answers: the first byte picks the reader
// (session token, categories, a category's counts, every category's counts, a page of
// questions), the rest is the answer. Whatever the bytes: a token read is letters and digits, at
// most 128; categories have positive ids; a page that is taken puts together into an answer
// that the questions' reader reads whole; a reader that refuses says why.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>

#include "questions/OpenTdb.h"
#include "questions/OpenTdbApi.h"

namespace {

void require(bool condition) {
    if (!condition) std::abort();
}

void fuzzPages(std::string_view text) {
    packs::OpenTdbPages pages;
    long code = 0;
    std::size_t added = 0;
    std::string cause;
    const bool taken = pages.add(text, code, added, cause);
    require(taken || !cause.empty());
    require(pages.size() == added && (code == 0 || added == 0));
    if (taken) require(packs::readOpenTdbResponseCode(text) == code);
    packs::PackRead read;
    packs::readOpenTdb(pages.answer(), packs::OpenTdbEncoding::Auto, true, read);
    require(read.readable);
    require(read.entries.size() <= added);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    std::string cause;
    switch (data[0] % 5) {
    case 0: {
        std::string token;
        if (packs::readOpenTdbToken(text, token, cause)) {
            require(!token.empty() && token.size() <= 128);
            for (char c : token) require(std::isalnum(static_cast<unsigned char>(c)) != 0);
        } else {
            require(!cause.empty());
        }
        break;
    }
    case 1: {
        std::vector<packs::OpenTdbCategory> categories;
        if (packs::readOpenTdbCategories(text, categories, cause))
            for (const packs::OpenTdbCategory& category : categories) require(category.id > 0);
        else
            require(!cause.empty());
        break;
    }
    case 2: {
        packs::OpenTdbCounts counts;
        require(packs::readOpenTdbCount(text, counts, cause) || !cause.empty());
        break;
    }
    case 3: {
        std::map<int, long> byCategory;
        require(packs::readOpenTdbGlobalCounts(text, byCategory, cause) || !cause.empty());
        break;
    }
    default:
        fuzzPages(text);
    }
    return 0;
}
