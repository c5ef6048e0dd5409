// A client of the Open Trivia Database's API that behaves: one request at a time over HTTPS with
// the certificate checked, a pause between requests as the API asks (one request per 5 seconds
// from an address), its rate-limit answer met by waiting and asking again a few times, a session
// token so that no question comes twice, and a fetch of many questions in pages of at most 50
// that stops when the API has no more for the query.
#pragma once

#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "board/net/HttpsGet.h"
#include "questions/OpenTdbApi.h"
#include "questions/ProgressLine.h"

namespace server {

struct OpenTdbSettings {
    HttpsAddress api;  // the API's base: https://opentdb.com, its target the base path ("/")
    HttpsTrust trust;
    HttpsLimits limits;
    std::chrono::milliseconds gap{std::chrono::seconds(packs::OPENTDB_REQUEST_GAP_SECONDS)};
    int rateLimitTries = 3;  // answers of "too many requests" met by waiting, before giving up
};

// How a fetch of questions ended.
struct OpenTdbFetched {
    long asked = 0;     // questions asked for
    long fetched = 0;   // questions received
    long stopCode = 0;  // 0: all that were asked for came; else the code that ended it early
                        // (1 no results, 4 token empty)
};

class OpenTdbClient {
public:
    // Notes (waits, retries) go to `notes`, a count line on a terminal to standard error.
    OpenTdbClient(OpenTdbSettings settings, FILE* notes = stderr);

    // Each asks the API once (and again after a rate-limit answer); false with `cause`.
    bool categories(std::vector<packs::OpenTdbCategory>& categories, std::string& cause);
    bool count(int category, packs::OpenTdbCounts& counts, std::string& cause);
    bool globalCounts(std::map<int, long>& byCategory, std::string& cause);

    // Fetches `query.amount` questions with a session token of its own into `pages`, in pages
    // of at most 50. Stops early, true, when the API says it has no more for the query
    // (`fetched.stopCode` says which code); a token that expires is asked for again once.
    // False with `cause` when a request fails or the API refuses the query; `pages` then holds
    // what came before.
    bool questions(packs::OpenTdbQuery query, packs::OpenTdbPages& pages, OpenTdbFetched& fetched,
                   std::string& cause);

    // The requests made so far, the repeated ones included.
    long requests() const { return requests_; }

private:
    // GETs a target of the API in its turn: after the pause since the last answer, again after
    // "too many requests" (HTTP 429 or response code 5) a few times. The body in `body`.
    bool get(const std::string& target, std::string& body, std::string& cause);
    bool getOnce(const std::string& target, std::string& body, bool& tooMany, std::string& cause);
    void waitTurn(std::chrono::milliseconds pause);
    bool newToken(std::string& token, std::string& cause);
    // Asks for the next page of the query; what its response code says to do, `fetched`
    // counted on (or its stop code set).
    packs::OpenTdbStep nextPage(const packs::OpenTdbQuery& query, packs::OpenTdbPages& pages,
                                OpenTdbFetched& fetched, std::string& cause);
    void note(const std::string& line);

    OpenTdbSettings settings_;
    FILE* notes_;
    packs::ProgressLine* progress_ = nullptr;  // the count line of a running fetch
    std::chrono::steady_clock::time_point lastAnswer_{};
    bool answered_ = false;  // a request was made before
    bool toldPause_ = false;
    long requests_ = 0;
};

}  // namespace server
