// The requests of a fetch, one after another with the API's pause between them, and the pages
// of questions asked for and taken as the response codes' table says.
#include "board/admin/OpenTdbClient.h"

#include <algorithm>
#include <thread>

namespace server {

using packs::OpenTdbStep;

OpenTdbClient::OpenTdbClient(OpenTdbSettings settings, FILE* notes)
    : settings_(std::move(settings)), notes_(notes) {}

// While questions() runs, a progress line is being redrawn on the same stream, so notes go through
// it; otherwise they are written directly and flushed, since a long wait may follow.
void OpenTdbClient::note(const std::string& line) {
    if (progress_ != nullptr) {
        progress_->note(line);
        return;
    }
    std::fprintf(notes_, "%s\n", line.c_str());
    std::fflush(notes_);
}

// The pause counts from the last answer, so time spent since then is part of it: with a pause of 5
// s and 3 s gone, this sleeps 2 s. The first request does not wait.
void OpenTdbClient::waitTurn(std::chrono::milliseconds pause) {
    if (!answered_) return;
    std::this_thread::sleep_until(lastAnswer_ + pause);
}

// One request without a retry. False means a failure with `cause`; true with `tooMany` set means a
// refusal that get() may repeat, and `body` then holds no usable answer.
bool OpenTdbClient::getOnce(const std::string& target, std::string& body, bool& tooMany,
                            std::string& cause) {
    HttpsAddress address = settings_.api;
    address.target = target;
    HttpsAnswer answer;
    ++requests_;
    const bool answered = httpsGet(address, settings_.trust, settings_.limits, answer, cause);
    // Noted for a failed request as well, so that the next one keeps its distance whatever became
    // of this one.
    lastAnswer_ = std::chrono::steady_clock::now();
    answered_ = true;
    if (!answered) return false;
    // The refusal comes in two forms: HTTP status 429, or status 200 with response code 5 in the
    // body.
    tooMany = answer.status == 429 ||
              (answer.status == 200 && packs::readOpenTdbResponseCode(answer.body) == 5);
    if (answer.status != 200 && !tooMany) {
        cause = httpsAddressText(address) + " answered with HTTP status " +
                std::to_string(answer.status);
        return false;
    }
    body = std::move(answer.body);
    return true;
}

bool OpenTdbClient::get(const std::string& target, std::string& body, std::string& cause) {
    if (answered_ && !toldPause_) {
        note("waiting " + durationText(settings_.gap) +
             " before each request: the Open Trivia Database takes one request every " +
             std::to_string(packs::OPENTDB_REQUEST_GAP_SECONDS) + " seconds from an address");
        toldPause_ = true;
    }
    std::chrono::milliseconds pause = settings_.gap;
    // Each refusal lengthens the wait by one gap. With a gap of 5 s and three tries the waits are
    // 5, 10 and 15 s, and the third refusal ends the loop. Other failures return at once without a
    // new try.
    for (int tries = 0;; ++tries) {
        waitTurn(pause);
        bool tooMany = false;
        if (!getOnce(target, body, tooMany, cause)) return false;
        if (!tooMany) return true;
        if (tries + 1 >= settings_.rateLimitTries) {
            cause = "the Open Trivia Database still refused after " +
                    std::to_string(settings_.rateLimitTries) +
                    " tries: " + packs::openTdbCodeText(5) + "; try again later";
            return false;
        }
        pause = settings_.gap * (tries + 2);
        note("the Open Trivia Database says too many requests: waiting " + durationText(pause) +
             " and asking again (try " + std::to_string(tries + 2) + " of " +
             std::to_string(settings_.rateLimitTries) + ")");
    }
}

bool OpenTdbClient::categories(std::vector<packs::OpenTdbCategory>& categories,
                               std::string& cause) {
    std::string body;
    // The reader runs only when the request succeeded, so `cause` comes from whichever of the two
    // failed. The other lookups below work the same way, and all keep the pause through get().
    return get(packs::openTdbCategoriesTarget(settings_.api.target), body, cause) &&
           packs::readOpenTdbCategories(body, categories, cause);
}

bool OpenTdbClient::count(int category, packs::OpenTdbCounts& counts, std::string& cause) {
    std::string body;
    return get(packs::openTdbCountTarget(settings_.api.target, category), body, cause) &&
           packs::readOpenTdbCount(body, counts, cause);
}

bool OpenTdbClient::globalCounts(std::map<int, long>& byCategory, std::string& cause) {
    std::string body;
    return get(packs::openTdbGlobalCountTarget(settings_.api.target), body, cause) &&
           packs::readOpenTdbGlobalCounts(body, byCategory, cause);
}

bool OpenTdbClient::newToken(std::string& token, std::string& cause) {
    std::string body;
    return get(packs::openTdbTokenTarget(settings_.api.target), body, cause) &&
           packs::readOpenTdbToken(body, token, cause);
}

OpenTdbStep OpenTdbClient::nextPage(const packs::OpenTdbQuery& query, packs::OpenTdbPages& pages,
                                    OpenTdbFetched& fetched, std::string& cause) {
    packs::OpenTdbQuery page = query;
    // Asks for no more than is still missing: if the page limit were 50, a query for 120 would go
    // out as 50, 50 and 20.
    page.amount =
        static_cast<int>(std::min<long>(packs::OPENTDB_PAGE_LIMIT, query.amount - fetched.fetched));
    std::string body;
    long code = 0;
    std::size_t added = 0;
    if (!get(packs::openTdbQuestionsTarget(settings_.api.target, page), body, cause) ||
        !pages.add(body, code, added, cause))
        return OpenTdbStep::Fail;
    // A rate-limit answer (Wait) never comes here: get() has waited for it or given up.
    const packs::OpenTdbCode* entry = packs::openTdbCode(code);
    // A code without a table entry is a failure too, so an unknown answer ends the fetch instead
    // of being read as questions.
    if (entry == nullptr || entry->step == OpenTdbStep::Fail || entry->step == OpenTdbStep::Wait) {
        cause = "the Open Trivia Database answered with " + packs::openTdbCodeText(code);
        return OpenTdbStep::Fail;
    }
    if (entry->step == OpenTdbStep::Use) {
        fetched.fetched += static_cast<long>(added);
        // Without a stop code here, questions() would ask again and again, as an empty page brings
        // the count no further.
        if (added == 0) fetched.stopCode = 1;  // an empty page: as good as no results
    }
    // Stop is no failure: the questions fetched so far stay, and the code tells the caller why
    // there are fewer than asked for.
    if (entry->step == OpenTdbStep::Stop) fetched.stopCode = code;
    return entry->step;
}

bool OpenTdbClient::questions(packs::OpenTdbQuery query, packs::OpenTdbPages& pages,
                              OpenTdbFetched& fetched, std::string& cause) {
    fetched.asked = query.amount;
    packs::ProgressLine progress("fetched question", query.amount, packs::ProgressStyle::Redrawn,
                                 notes_);
    // Points to a local object, so it must be reset before this method returns; that is why
    // failures leave the loop with break and not with return.
    progress_ = &progress;
    bool renewed = false;
    // An empty cause is what means success at the end, so text left from an earlier call has to
    // go, and each break on a failure needs a cause.
    cause.clear();
    while (fetched.fetched < query.amount && fetched.stopCode == 0) {
        if (query.token.empty() && !newToken(query.token, cause)) break;
        const OpenTdbStep step = nextPage(query, pages, fetched, cause);
        if (step == OpenTdbStep::Fail) break;
        if (step == OpenTdbStep::NewToken) {
            // One renewal is allowed in a call, so that a server which keeps rejecting tokens
            // cannot hold the loop forever.
            if (renewed) {
                cause = "the Open Trivia Database lost a new session token at once: " +
                        packs::openTdbCodeText(3);
                break;
            }
            renewed = true;
            // The empty token makes the next round fetch a new one before it asks for the same
            // page again.
            query.token.clear();
            note("the session token expired (" + packs::openTdbCodeText(3) +
                 "): asking for a new one; what comes twice is left out as a duplicate");
        }
        progress.show(fetched.fetched);
    }
    progress_ = nullptr;
    return cause.empty();
}

}  // namespace server
