// The Open Trivia Database's API (opentdb.com) as a client uses it, without the network: the
// targets of its endpoints (session token, categories, counts, questions), what each of its
// response codes means and what a client does about it, and its answers read with nlohmann-json.
// The answers are untrusted input: each reader checks the shape it needs and says what is amiss.
// The questions themselves are read by readOpenTdb (OpenTdb.h) from the pages put together here.
#pragma once

#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace packs {

// What a client does on a response code of a page of questions.
enum class OpenTdbStep : uint8_t {
    Use,       // the page holds questions
    Stop,      // no more questions for this query: keep what was fetched
    Fail,      // the query is wrong: give up
    NewToken,  // the session token is gone: ask for a new one
    Wait,      // too many requests: wait and ask again
};

struct OpenTdbCode {
    long code;
    const char* meaning;  // "token empty: the session token has returned every question ..."
    OpenTdbStep step;
};

// The entry of a response code; null for a code the API does not document.
const OpenTdbCode* openTdbCode(long code);

// "response code 4 (token empty: ...)", or "response code 9" for an undocumented one.
std::string openTdbCodeText(long code);

// The documented pause between two requests from one address, and the most questions a page
// holds.
inline constexpr int OPENTDB_REQUEST_GAP_SECONDS = 5;
inline constexpr int OPENTDB_PAGE_LIMIT = 50;

// The difficulties the API knows.
bool isOpenTdbDifficulty(std::string_view name);

// A request for a page of questions: `category` 0 and `difficulty` "" for any.
struct OpenTdbQuery {
    int amount = OPENTDB_PAGE_LIMIT;
    int category = 0;
    std::string difficulty;
    std::string token;  // "" without a session
};

// The targets of the endpoints, below the API's base path ("" for https://opentdb.com itself).
std::string openTdbTokenTarget(const std::string& base);
std::string openTdbCategoriesTarget(const std::string& base);
std::string openTdbCountTarget(const std::string& base, int category);
std::string openTdbGlobalCountTarget(const std::string& base);
// The questions in base64, so that any text survives the trip (OpenTdb.h decodes it).
std::string openTdbQuestionsTarget(const std::string& base, const OpenTdbQuery& query);

struct OpenTdbCategory {
    int id = 0;
    std::string name;  // UTF-8, as the API gives it
};

// Questions the API holds for a category, by difficulty.
struct OpenTdbCounts {
    long total = 0;
    long easy = 0;
    long medium = 0;
    long hard = 0;

    // The count for a difficulty ("" for all).
    long of(std::string_view difficulty) const;
};

// The response code of an answer: 0 when it gives none or is no JSON object.
long readOpenTdbResponseCode(std::string_view json);

// Each reader takes an answer's body; false with `cause` when it is not the answer it should be.
// A token is letters and digits only (it goes back into a query), at most 128 of them.
bool readOpenTdbToken(std::string_view json, std::string& token, std::string& cause);
bool readOpenTdbCategories(std::string_view json, std::vector<OpenTdbCategory>& categories,
                           std::string& cause);
bool readOpenTdbCount(std::string_view json, OpenTdbCounts& counts, std::string& cause);
// The verified questions of each category (all of them when the answer does not say), by id.
bool readOpenTdbGlobalCounts(std::string_view json, std::map<int, long>& byCategory,
                             std::string& cause);

// The pages of one fetch put together into one answer of the API, for readOpenTdb.
class OpenTdbPages {
public:
    // Reads a page: its response code in `code` (0 when the page gives none) and, for code 0,
    // its items added; `added` says how many. False with `cause` when the text is no page.
    bool add(std::string_view json, long& code, std::size_t& added, std::string& cause);

    std::size_t size() const { return results_.size(); }

    // {"response_code": 0, "results": [...]}, one item to a few lines.
    std::string answer() const;

private:
    nlohmann::json results_ = nlohmann::json::array();
};

}  // namespace packs
