// The API's targets written from their parts, and its answers read with nlohmann-json; every
// member is checked for its type before it is used.
#include "questions/OpenTdbApi.h"

#include <algorithm>
#include <cctype>

namespace packs {
namespace {

using Json = nlohmann::json;

// The response codes as the API documents them.
constexpr OpenTdbCode CODES[] = {
    {0, "success", OpenTdbStep::Use},
    {1, "no results: the database has too few questions for the query", OpenTdbStep::Stop},
    {2, "invalid parameter: the query's arguments are not valid", OpenTdbStep::Fail},
    {3, "token not found: the session token does not exist", OpenTdbStep::NewToken},
    {4, "token empty: the session token has returned every question for the query",
     OpenTdbStep::Stop},
    {5, "rate limit: too many requests (one every 5 seconds per address)", OpenTdbStep::Wait},
};

// The names exactly as they go into a query, in lower case; OpenTdbCounts::of compares with the
// same three.
constexpr const char* DIFFICULTIES[] = {"easy", "medium", "hard"};

// The longest token readOpenTdbToken accepts. Its error text spells the number out, so both change
// together.
constexpr std::size_t TOKEN_LIMIT = 128;

// The text as JSON; false with `cause` when it is none or not an object.
bool parseObject(std::string_view json, const char* what, Json& root, std::string& cause) {
    // The last argument turns exceptions off: text that is not JSON gives a discarded value, which
    // is no object and so fails the next test.
    root = Json::parse(json, nullptr, false);
    if (root.is_object()) return true;
    // `what` names the expected answer, as in "the answer is no session token (not JSON)".
    cause = std::string("the answer is no ") + what + " (" +
            (root.is_discarded() ? "not JSON" : "not a JSON object") + ")";
    return false;
}

// A member that is a whole number; false when it is missing or something else.
bool wholeMember(const Json& object, const char* name, long& value) {
    const auto found = object.find(name);
    // A number with a fraction part, such as 1.0, and a number in quotes are both refused. `value`
    // is left untouched on failure, and callers rely on that by setting it to 0 beforehand.
    if (found == object.end() || !found->is_number_integer()) return false;
    value = found->get<long>();
    return true;
}

// The response code of an answer: 0 when it has none.
bool responseCode(const Json& root, long& code, std::string& cause) {
    code = 0;
    // A missing code is accepted, as not every answer carries one, but a code that is present must
    // be a whole number. The test for presence comes first to keep these two cases apart.
    if (!root.contains("response_code") || wholeMember(root, "response_code", code)) return true;
    cause = "the answer's response_code is no number";
    return false;
}

// The base comes without a slash at its end. An empty one gives a target starting with "/", such
// as "/api_category.php".
std::string withBase(const std::string& base, const std::string& rest) {
    return base + "/" + rest;
}

}  // namespace

const OpenTdbCode* openTdbCode(long code) {
    // The pointer leads into the constant table, so it stays valid and the caller has nothing to
    // free.
    for (const OpenTdbCode& entry : CODES)
        if (entry.code == code) return &entry;
    return nullptr;
}

std::string openTdbCodeText(long code) {
    const OpenTdbCode* entry = openTdbCode(code);
    return "response code " + std::to_string(code) +
           (entry != nullptr ? std::string(" (") + entry->meaning + ")" : std::string());
}

bool isOpenTdbDifficulty(std::string_view name) {
    // Compares the characters and not the pointers, because `name` is a string_view. Case matters:
    // "Easy" is not found.
    return std::find(std::begin(DIFFICULTIES), std::end(DIFFICULTIES), name) !=
           std::end(DIFFICULTIES);
}

std::string openTdbTokenTarget(const std::string& base) {
    return withBase(base, "api_token.php?command=request");
}

std::string openTdbCategoriesTarget(const std::string& base) {
    return withBase(base, "api_category.php");
}

std::string openTdbCountTarget(const std::string& base, int category) {
    return withBase(base, "api_count.php?category=" + std::to_string(category));
}

std::string openTdbGlobalCountTarget(const std::string& base) {
    return withBase(base, "api_count_global.php");
}

std::string openTdbQuestionsTarget(const std::string& base, const OpenTdbQuery& query) {
    // Parameters with no value are left out, so amount 10, category 9, difficulty "easy" and no
    // token give "api.php?amount=10&category=9&difficulty=easy&encode=base64". Difficulty and
    // token go in as they stand, without escaping, so they must be plain words already.
    std::string target = "api.php?amount=" + std::to_string(query.amount);
    if (query.category > 0) target += "&category=" + std::to_string(query.category);
    if (!query.difficulty.empty()) target += "&difficulty=" + query.difficulty;
    target += "&encode=base64";
    if (!query.token.empty()) target += "&token=" + query.token;
    return withBase(base, target);
}

long OpenTdbCounts::of(std::string_view difficulty) const {
    if (difficulty == "easy") return easy;
    if (difficulty == "medium") return medium;
    if (difficulty == "hard") return hard;
    // Every name other than the three gives the total, not only the empty one; a caller that must
    // tell them apart asks isOpenTdbDifficulty first.
    return total;
}

long readOpenTdbResponseCode(std::string_view json) {
    const Json root = Json::parse(json, nullptr, false);
    long code = 0;
    // Unlike responseCode this reports no failure, so a 0 from here does not prove that the answer
    // is usable.
    if (!root.is_object() || !wholeMember(root, "response_code", code)) return 0;
    return code;
}

bool readOpenTdbToken(std::string_view json, std::string& token, std::string& cause) {
    Json root;
    long code = 0;
    if (!parseObject(json, "session token", root, cause) || !responseCode(root, code, cause))
        return false;
    // The code is looked at before the token, so a refusal is told with the API's own reason and
    // not as a missing member.
    if (code != 0) {
        cause = "no session token: " + openTdbCodeText(code);
        return false;
    }
    const auto found = root.find("token");
    if (found == root.end() || !found->is_string()) {
        cause = "the answer has no \"token\" string";
        return false;
    }
    // Filled before the check below, so the token counts only when the function returns true.
    token = found->get<std::string>();
    const bool plain = !token.empty() && token.size() <= TOKEN_LIMIT &&
                       std::all_of(token.begin(), token.end(), [](char c) {
                           // The cast is needed because isalnum is undefined for negative values,
                           // which a plain char can have for bytes above 127.
                           return std::isalnum(static_cast<unsigned char>(c)) != 0;
                       });
    if (!plain) cause = "the session token is not letters and digits (at most 128)";
    return plain;
}

bool readOpenTdbCategories(std::string_view json, std::vector<OpenTdbCategory>& categories,
                           std::string& cause) {
    Json root;
    if (!parseObject(json, "list of categories", root, cause)) return false;
    const auto list = root.find("trivia_categories");
    if (list == root.end() || !list->is_array()) {
        cause = "the answer has no \"trivia_categories\" list";
        return false;
    }
    // Cleared only once a list is found; earlier failures leave the caller's categories as they
    // were.
    categories.clear();
    for (const Json& item : *list) {
        OpenTdbCategory category;
        long id = 0;
        const auto name = item.is_object() ? item.find("name") : item.end();
        // The object test comes first, so the members are looked up only in an object. The upper
        // limit keeps the later cast to int from losing anything. One bad category fails the whole
        // list.
        if (!item.is_object() || !wholeMember(item, "id", id) || id <= 0 || id > 100000 ||
            name == item.end() || !name->is_string()) {
            cause = "a category of the list has no whole \"id\" and \"name\" string";
            return false;
        }
        categories.push_back({static_cast<int>(id), name->get<std::string>()});
    }
    return true;
}

bool readOpenTdbCount(std::string_view json, OpenTdbCounts& counts, std::string& cause) {
    Json root;
    if (!parseObject(json, "question count", root, cause)) return false;
    const auto found = root.find("category_question_count");
    // The chain stops at the first count that is missing or not whole, so after a failure `counts`
    // may be filled in part.
    const bool read = found != root.end() && found->is_object() &&
                      wholeMember(*found, "total_question_count", counts.total) &&
                      wholeMember(*found, "total_easy_question_count", counts.easy) &&
                      wholeMember(*found, "total_medium_question_count", counts.medium) &&
                      wholeMember(*found, "total_hard_question_count", counts.hard);
    if (!read) cause = "the answer has no \"category_question_count\" with the four counts";
    return read;
}

bool readOpenTdbGlobalCounts(std::string_view json, std::map<int, long>& byCategory,
                             std::string& cause) {
    Json root;
    if (!parseObject(json, "count of every category", root, cause)) return false;
    const auto categories = root.find("categories");
    if (categories == root.end() || !categories->is_object()) {
        cause = "the answer has no \"categories\" object";
        return false;
    }
    byCategory.clear();
    for (const auto& [key, counts] : categories->items()) {
        long verified = 0;
        // The ids are member names here, so they arrive as text. At most six digits keeps
        // std::stoi within int, the largest being 999999, and the digit test keeps it from
        // throwing.
        const bool digits =
            !key.empty() && key.size() <= 6 && std::all_of(key.begin(), key.end(), [](char c) {
                return std::isdigit(static_cast<unsigned char>(c)) != 0;
            });
        // The verified count is preferred, and the plain count is tried only when it is missing or
        // not whole. An entry that fits neither is skipped without failing the others, unlike in
        // readOpenTdbCategories.
        if (digits && counts.is_object() &&
            (wholeMember(counts, "total_num_of_verified_questions", verified) ||
             wholeMember(counts, "total_num_of_questions", verified)))
            byCategory[std::stoi(key)] = verified;
    }
    return true;
}

bool OpenTdbPages::add(std::string_view json, long& code, std::size_t& added, std::string& cause) {
    added = 0;
    Json root;
    if (!parseObject(json, "page of questions", root, cause) || !responseCode(root, code, cause))
        return false;
    // An answer with another code is still a well-formed page, so this returns true with nothing
    // added. The caller must look at `code`, whose step openTdbCode gives, and not at the result
    // alone.
    if (code != 0) return true;
    const auto results = root.find("results");
    if (results == root.end() || !results->is_array()) {
        cause = "the answer has no \"results\" list";
        return false;
    }
    // The items are moved out of the local `root`. The emptied elements stay in the list, so its
    // size below is still the number added.
    for (Json& item : *results) results_.push_back(std::move(item));
    added = results->size();
    return true;
}

std::string OpenTdbPages::answer() const {
    // The code is a fixed 0, since only pages with code 0 add items. The pages are copied, so more
    // can be added after this call; with none added the list is empty.
    const Json envelope = {{"response_code", 0}, {"results", results_}};
    // The replace handler puts a replacement character where a string is not valid UTF-8; the
    // default handler would throw.
    return envelope.dump(1, ' ', false, Json::error_handler_t::replace) + "\n";
}

}  // namespace packs
