// `fetch DIR ROOM --url URL`: one GET of a pack, its status, type and size checked before the
// import reads it as it reads a file (the format and charset given or guessed), and the address
// recorded as the source of what was stored.
#include <algorithm>
#include <cctype>
#include <cstdio>

#include "board/DataDirectory.h"
#include "board/QuestionSources.h"
#include "board/admin/QuestionsCommandParts.h"
#include "board/admin/QuestionsFetch.h"
#include "board/admin/QuestionsImport.h"

namespace server {
namespace {

// The media types of the text a pack is: text of any kind but a web page, JSON and YAML, and
// the type of "some bytes" that plain file servers give what they do not know.
constexpr const char* PACK_TYPES[] = {
    "text/plain",       "text/csv",           "text/tab-separated-values",
    "text/yaml",        "text/x-yaml",        "application/json",
    "application/yaml", "application/x-yaml", "application/octet-stream"};

// The media type of a Content-Type field: before any parameter, in lower case, blanks dropped.
std::string mediaType(const std::string& contentType) {
    std::string type = contentType.substr(0, contentType.find(';'));
    type.erase(std::remove_if(type.begin(), type.end(),
                              [](unsigned char c) { return std::isspace(c) != 0; }),
               type.end());
    std::transform(type.begin(), type.end(), type.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return type;
}

// True when the answer is a pack to read: status 200 and a type of text (or none given).
bool isPackAnswer(const HttpsAnswer& answer, const std::string& url, std::string& cause) {
    if (answer.status >= 300 && answer.status < 400) {
        cause = url + " moved (HTTP status " + std::to_string(answer.status) + ")" +
                (answer.location.empty() ? "" : " to " + answer.location) + ": give that address";
        return false;
    }
    if (answer.status != 200) {
        cause = url + " answered with HTTP status " + std::to_string(answer.status);
        return false;
    }
    const std::string type = mediaType(answer.contentType);
    if (type.empty() ||
        std::find(std::begin(PACK_TYPES), std::end(PACK_TYPES), type) != std::end(PACK_TYPES))
        return true;
    cause =
        url + " is of type " + type +
        (type == "text/html" ? ", a web page, not a question pack" : ", which no question pack is");
    return false;
}

}  // namespace

int fetchPackFromUrl(const CommandArgs& args, const std::string& dir, int room) {
    const std::string& url = args.options.at("--url");
    HttpsAddress address;
    HttpsLimits limits;
    HttpsTrust trust;
    std::string cause;
    if (!parseHttpsAddress(url, address, cause) || !fetchNetwork(args, limits, trust, cause))
        return fail(cause);
    limits.maxBody = PACK_SIZE_LIMIT;
    HttpsAnswer answer;
    if (!httpsGet(address, trust, limits, answer, cause) || !isPackAnswer(answer, url, cause))
        return fail(cause);
    std::printf("fetched %s: %s, %s\n", url.c_str(),
                countOf(static_cast<long>(answer.body.size()), "byte").c_str(),
                answer.contentType.empty() ? "no type given" : answer.contentType.c_str());
    ImportJob job;
    job.dir = dir;
    job.room = room;
    job.dryRun = args.flags.count("--dry-run") != 0;
    if (!packRequest(args, url, job.request, cause)) return fail(cause);
    job.request.bytes = std::move(answer.body);
    ImportStored stored;
    const int status = importPack(job, stored);
    if (stored.first == 0) return status;
    const QuestionSource source{room, stored.first, stored.last,       url,     url,
                                "",   "",           sourceDateToday(), "a pack"};
    if (addQuestionSource(dir, source, cause))
        std::printf("source recorded in %s: %s\n", QUESTION_SOURCES_FILE, url.c_str());
    else
        std::fprintf(stderr, "bbshost questions: the source is not recorded: %s\n", cause.c_str());
    return status;
}

}  // namespace server
