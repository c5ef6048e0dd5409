// The sources file read and written with nlohmann-json: {"sources": [{...}, ...]}, one object
// per fetch; a rewrite keeps whatever else the file holds.
#include "board/QuestionSources.h"

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "board/DataDirectory.h"
#include "platform/keyed/DurableFile.h"

namespace server {
namespace {

using Json = nlohmann::json;

std::string sourcesPath(const std::string& dir) {
    return (std::filesystem::path(dir) / QUESTION_SOURCES_FILE).string();
}

// The file's document; an empty one when there is no file.
bool readDocument(const std::string& path, Json& document, std::string& cause) {
    // A missing file counts as success with an empty object, so the first addQuestionSource call
    // starts from {} and creates the file.
    document = Json::object();
    if (!std::filesystem::exists(path)) return true;
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    // A failed open shows up here, since reading from the unopened stream leaves `in` failed. An
    // empty file passes this test and is turned down by the parse below.
    if (!in) {
        cause = path + ": cannot be read";
        return false;
    }
    // With exceptions off, bad JSON gives a discarded value, which is no object. Broken text and a
    // top-level array therefore end in the same error.
    document = Json::parse(text.str(), nullptr, false);
    if (document.is_object()) return true;
    cause = path + ": no JSON object";
    return false;
}

// A missing field and one of another type both read as "", so callers test only for emptiness.
std::string textOf(const Json& entry, const char* name) {
    const auto found = entry.find(name);
    return found != entry.end() && found->is_string() ? found->get<std::string>() : "";
}

// Takes JSON integers only: 3.0 or "3" fails. On failure `value` keeps what it had.
bool numberOf(const Json& entry, const char* name, int& value) {
    const auto found = entry.find(name);
    if (found == entry.end() || !found->is_number_integer()) return false;
    value = found->get<int>();
    return true;
}

}  // namespace

// roomCredits also uses this text as its key for merging sources, so a change of wording here can
// change which credits fall together.
std::string creditText(const QuestionSource& source) {
    return "Questions from " + source.source +
           (source.licence.empty() ? std::string() : ", " + source.licence);
}

std::string fullCreditText(const QuestionSource& source) {
    return creditText(source) + (source.licenceUrl.empty() ? "" : " (" + source.licenceUrl + ")") +
           (source.fetched.empty() ? "" : ", fetched " + source.fetched);
}

bool readQuestionSources(const std::string& dir, std::vector<QuestionSource>& sources,
                         std::string& cause) {
    Json document;
    if (!readDocument(sourcesPath(dir), document, cause)) return false;
    // Cleared only once the document has been read, so a failed read leaves the caller's list as
    // it was.
    sources.clear();
    const auto list = document.find("sources");
    if (list == document.end() || !list->is_array()) return true;
    for (const Json& entry : *list) {
        QuestionSource source;
        // The three numbers are required; of the texts, only an empty `source` drops the entry.
        if (!entry.is_object() || !numberOf(entry, "room", source.room) ||
            !numberOf(entry, "first", source.first) || !numberOf(entry, "last", source.last))
            continue;
        source.source = textOf(entry, "source");
        source.address = textOf(entry, "address");
        source.licence = textOf(entry, "licence");
        source.licenceUrl = textOf(entry, "licenceUrl");
        source.fetched = textOf(entry, "fetched");
        source.query = textOf(entry, "query");
        if (!source.source.empty()) sources.push_back(std::move(source));
    }
    return true;
}

std::vector<QuestionSource> roomSources(const std::vector<QuestionSource>& sources, int room,
                                        long questions) {
    std::vector<QuestionSource> held;
    // Only `first` is held against the count: a fetch of questions 11 to 20 still counts in a room
    // of 15, but not in a room of 10.
    for (const QuestionSource& source : sources)
        if (source.room == room && source.first >= 1 && source.first <= questions)
            held.push_back(source);
    return held;
}

std::vector<RoomCredit> roomCredits(const std::vector<QuestionSource>& sources,
                                    const std::vector<host::PublicRoom>& rooms) {
    std::vector<RoomCredit> credits;
    for (const host::PublicRoom& room : rooms) {
        for (const QuestionSource& source : roomSources(sources, room.room, room.questions)) {
            if (source.licence.empty()) continue;
            const std::string text = creditText(source);
            // Fetches with the same source and licence share one credit, which keeps the address
            // and licence link of the first one met. Two fetches in room 1 and one in room 2 give
            // a single credit with rooms {1, 2}.
            auto credit = std::find_if(credits.begin(), credits.end(),
                                       [&](const RoomCredit& c) { return c.text == text; });
            // insert may move the vector's storage, so `credit` is taken anew from its result.
            if (credit == credits.end())
                credit =
                    credits.insert(credits.end(), {text, source.address, source.licenceUrl, {}});
            if (std::find(credit->rooms.begin(), credit->rooms.end(), room.room) ==
                credit->rooms.end())
                credit->rooms.push_back(room.room);
        }
    }
    return credits;
}

bool addQuestionSource(const std::string& dir, const QuestionSource& source, std::string& cause) {
    const std::string path = sourcesPath(dir);
    Json document;
    // Stopping here keeps a file that cannot be parsed from being overwritten.
    if (!readDocument(path, document, cause)) return false;
    // push_back would throw on a value that is neither an array nor null, so anything but an array
    // is replaced by an empty one.
    if (!document.contains("sources") || !document["sources"].is_array())
        document["sources"] = Json::array();
    // These names must match those readQuestionSources looks up.
    document["sources"].push_back({{"room", source.room},
                                   {"first", source.first},
                                   {"last", source.last},
                                   {"source", source.source},
                                   {"address", source.address},
                                   {"licence", source.licence},
                                   {"licenceUrl", source.licenceUrl},
                                   {"fetched", source.fetched},
                                   {"query", source.query}});
    // The whole document is written again. Bytes that are not valid UTF-8 become the replacement
    // character, where dump's default would throw.
    return keyed::writeFileDurably(
        path, document.dump(2, ' ', false, Json::error_handler_t::replace) + "\n",
        keyed::ExistingFile::Replace, cause);
}

std::string sourceDateToday() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    // The date takes 10 characters and a terminating null.
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", &utc);
    return text;
}

}  // namespace server
