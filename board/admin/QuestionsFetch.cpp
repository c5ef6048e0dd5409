// The fetch from the Open Trivia Database: the category found by its number or its name, the
// count it holds asked for, the pages fetched, then the import, the room's name and the
// credit; and the list of categories with their counts.
#include "board/admin/QuestionsFetch.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "board/DataDirectory.h"
#include "board/QuestionSources.h"
#include "board/admin/QuestionsCommandParts.h"
#include "board/admin/QuestionsImport.h"
#include "board/admin/RoomNaming.h"
#include "questions/RoomNames.h"
#include "questions/RoomQuestions.h"
#include "records/QuestionFile.h"

namespace server {
namespace {

using packs::PACK_UNREADABLE;

constexpr const char* OPENTDB_API = "https://opentdb.com";
// Stands where a file's path would in the import's messages, since these questions come from no
// file.
constexpr const char* OPENTDB_LABEL = "opentdb.com";
constexpr const char* OPENTDB_HOST = "opentdb.com";  // whose pause no setting shortens
// Used when --amount is absent. planFetch may still lower it to the numbers left in the room or to
// what the category holds.
constexpr long DEFAULT_AMOUNT = 50;
constexpr std::size_t API_ANSWER_LIMIT = 1024 * 1024;  // a page of 50 is some 30 KB
constexpr long DEFAULT_TIMEOUT_SECONDS = 15;
constexpr long WHOLE_REQUEST_TIMEOUTS = 4;  // a whole request may take this many timeouts

// Nine digits at most keep std::stol within even a 32-bit long, so it cannot throw. Signs, blanks
// and decimals are refused, while "007" gives 7. The value is written before the range check, so
// after a false answer it may hold a number out of range: "700" against 1 to 600 leaves 700 there.
// Callers must test the result before they use the value.
bool wholeNumber(const std::string& text, long low, long high, long& value) {
    if (text.empty() || text.size() > 9 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    value = std::stol(text);
    return value >= low && value <= high;
}

bool apiSettings(const CommandArgs& args, OpenTdbSettings& settings, std::string& cause) {
    if (!fetchNetwork(args, settings.limits, settings.trust, cause)) return false;
    // fetchNetwork sets only the time limits and the trust, so each caller adds the size limit
    // that suits its own answers.
    settings.limits.maxBody = API_ANSWER_LIMIT;
    if (!parseHttpsAddress(option(args, "--api", OPENTDB_API), settings.api, cause)) return false;
    if (settings.api.target.find('?') != std::string::npos) {
        cause = "--api takes the API's base address without a query";
        return false;
    }
    // An address given with or without closing slashes ends up the same: "/trivia//" becomes
    // "/trivia", and "/" becomes empty. The test for empty has to come first, because back() on an
    // empty string is undefined.
    while (!settings.api.target.empty() && settings.api.target.back() == '/')
        settings.api.target.pop_back();
    // The real API keeps its pause whatever the environment says: it refuses sooner requests.
    long pause = 0;
    // The null test must stay ahead of wholeNumber, which takes a std::string and cannot be given
    // a null pointer. A text that is not a number from 0 to 60000 is passed over without a message
    // and the gap keeps its default; "250" with another host gives 250 milliseconds.
    if (const char* text = std::getenv(TEST_PAUSE_VARIABLE);
        text != nullptr && settings.api.host != OPENTDB_HOST && wholeNumber(text, 0, 60000, pause))
        settings.gap = std::chrono::milliseconds(pause);
    return true;
}

// The lambda takes unsigned char because std::tolower is undefined for negative values, which a
// plain char can give for the bytes of a UTF-8 name.
std::string lowered(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The category --category names: by its number, by its whole name (letter case aside), or the
// one category whose name holds the text.
bool findCategory(const std::vector<packs::OpenTdbCategory>& categories, const std::string& wanted,
                  packs::OpenTdbCategory& found, std::string& cause) {
    // Stays 0 or out of range when the text is no usable number, so id may be compared only while
    // byNumber is true.
    long id = 0;
    const bool byNumber = wholeNumber(wanted, 1, 100000, id);
    std::vector<const packs::OpenTdbCategory*> holding;
    for (const packs::OpenTdbCategory& category : categories) {
        // An exact match ends the search at once, even when earlier names already hold the text.
        // That lets a category be chosen whose whole name is also a part of longer names.
        if ((byNumber && category.id == id) || lowered(category.name) == lowered(wanted)) {
            found = category;
            return true;
        }
        // The pointers point into the caller's list, which is const here and so cannot move them.
        // An empty text is found in every name, and so ends as "several categories" when the list
        // has more than one.
        if (lowered(category.name).find(lowered(wanted)) != std::string::npos)
            holding.push_back(&category);
    }
    // A number never settles for part of a name: 20 must be a category's number or its whole name,
    // not merely digits inside a longer one.
    if (holding.size() == 1 && !byNumber) {
        found = *holding.front();
        return true;
    }
    cause = "--category " + wanted + ": ";
    if (holding.empty() || byNumber) {
        cause += "no such category (bbshost questions fetch --list-categories lists them)";
        return false;
    }
    // Two or more names hold the text, so the choice is left to the user. With "science", both
    // "Science: Computers" and "Science & Nature" would be listed with their numbers, either of
    // which can be given next time.
    cause += "several categories have that in their name:";
    for (const packs::OpenTdbCategory* category : holding)
        cause += " " + std::to_string(category->id) + " (" + category->name + ")";
    return false;
}

int listCategories(OpenTdbClient& client, const CommandArgs& args) {
    std::vector<packs::OpenTdbCategory> categories;
    std::string cause;
    if (!client.categories(categories, cause)) return fail(cause);
    // One category is shown with its split by difficulty, which takes a count request of its own.
    // The full list below makes do with the one answer of globalCounts, so it has totals only.
    if (const auto wanted = args.options.find("--category"); wanted != args.options.end()) {
        packs::OpenTdbCategory category;
        packs::OpenTdbCounts counts;
        if (!findCategory(categories, wanted->second, category, cause) ||
            !client.count(category.id, counts, cause))
            return fail(cause);
        std::printf("%d %s: %ld questions (%ld easy, %ld medium, %ld hard)\n", category.id,
                    category.name.c_str(), counts.total, counts.easy, counts.medium, counts.hard);
        return 0;
    }
    std::map<int, long> counts;
    if (!client.globalCounts(counts, cause)) return fail(cause);
    std::printf("%4s %9s  %s\n", "id", "questions", "category of the Open Trivia Database");
    for (const packs::OpenTdbCategory& category : categories) {
        // The names and the counts come from two separate answers, so a category may be missing
        // from the counts. It is then listed with "?" rather than with a misleading 0.
        const auto count = counts.find(category.id);
        std::printf("%4d %9s  %s\n", category.id,
                    count != counts.end() ? std::to_string(count->second).c_str() : "?",
                    category.name.c_str());
    }
    std::printf(
        "%zu categories; --list-categories --category ID gives one category's counts by "
        "difficulty\n",
        categories.size());
    return 0;
}

// What a fetch asks the API for.
struct FetchPlan {
    // Its category number is set only together with the name below, so the two must be changed
    // together.
    packs::OpenTdbQuery query;
    std::string category;  // its name, "" for every category
};

// Gives "category 18 (Science: Computers), easy" or "every category, any difficulty". recordFetch
// also stores this text with the source, so a change of wording reaches the recorded credits as
// well as the screen.
std::string queryText(const FetchPlan& plan) {
    return (plan.category.empty()
                ? std::string("every category")
                : "category " + std::to_string(plan.query.category) + " (" + plan.category + ")") +
           ", " + (plan.query.difficulty.empty() ? "any difficulty" : plan.query.difficulty);
}

// The amount, the difficulty and the category of the words; the amount bounded by what the
// room has room for and what the category holds.
bool planFetch(const CommandArgs& args, OpenTdbClient& client, const std::string& dir, int room,
               FetchPlan& plan, std::string& cause) {
    // The words and the room are checked before the client is asked for anything, so a wrong
    // option or a full room costs no request. The amount then only shrinks: 50 asked for, 17
    // numbers left and 12 questions held give 17 and then 12.
    long amount = DEFAULT_AMOUNT;
    if (args.options.count("--amount") != 0 &&
        !wholeNumber(args.options.at("--amount"), 1, HIGHEST_QUESTION_NUMBER, amount)) {
        cause = "--amount takes a number of questions from 1 to 32767, not " +
                args.options.at("--amount");
        return false;
    }
    plan.query.difficulty = option(args, "--difficulty", "");
    if (!plan.query.difficulty.empty() && !packs::isOpenTdbDifficulty(plan.query.difficulty)) {
        cause = "--difficulty is easy, medium or hard, not " + plan.query.difficulty;
        return false;
    }
    std::vector<packs::RoomQuestion> questions;
    if (!packs::readRoomQuestions(dir, room, questions, nullptr, cause)) return false;
    // The last question's number is taken as the highest in use, which relies on the list being in
    // ascending order. An empty room counts from 0.
    const long left = questionNumbersLeft(questions.empty() ? 0 : questions.back().number);
    if (left == 0) {
        cause = "room " + std::to_string(room) + " is full (question numbers go up to 32767)";
        return false;
    }
    amount = std::min(amount, left);
    if (const auto wanted = args.options.find("--category"); wanted != args.options.end()) {
        std::vector<packs::OpenTdbCategory> categories;
        packs::OpenTdbCategory category;
        packs::OpenTdbCounts counts;
        if (!client.categories(categories, cause) ||
            !findCategory(categories, wanted->second, category, cause) ||
            !client.count(category.id, counts, cause))
            return false;
        // Number and name go into the plan before the count is judged, because queryText reads
        // both for the messages below.
        plan.query.category = category.id;
        plan.category = category.name;
        // The count is for the chosen difficulty, so a category with many questions can still be
        // refused when it has none of that level.
        const long held = counts.of(plan.query.difficulty);
        if (held == 0) {
            cause = "the Open Trivia Database holds no question of " + queryText(plan);
            return false;
        }
        if (held < amount)
            std::printf("%s holds %s: asking for them all\n", queryText(plan).c_str(),
                        countOf(held, "question").c_str());
        amount = std::min(amount, held);
    }
    // The amount is at most 32767 by now, so the cast to int loses nothing.
    plan.query.amount = static_cast<int>(amount);
    return true;
}

// Rounds to one decimal, so 1260 milliseconds read "1.3 s".
std::string secondsText(std::chrono::steady_clock::duration took) {
    const double seconds = std::chrono::duration<double>(took).count();
    char text[32];
    std::snprintf(text, sizeof text, "%.1f s", seconds);
    return text;
}

// What the fetch brought: a line, and why it ended early.
void reportFetched(const OpenTdbFetched& fetched, long requests,
                   std::chrono::steady_clock::time_point start) {
    // The time runs from before the client was made, so it includes the category lookups of
    // planFetch and the pauses between requests.
    std::printf("fetched %s in %s (%s)\n", countOf(fetched.fetched, "question").c_str(),
                countOf(requests, "request").c_str(),
                secondsText(std::chrono::steady_clock::now() - start).c_str());
    if (fetched.stopCode != 0)
        std::printf(
            "the Open Trivia Database has no more questions of this query for the session "
            "(%s): %ld of the %ld asked for\n",
            packs::openTdbCodeText(fetched.stopCode).c_str(), fetched.fetched, fetched.asked);
}

// Says which rooms below the room need a name before callers can reach it.
void warnOfGaps(const std::string& dir, int room) {
    // Joins the numbers as a sentence would: one room gives "1", three give "1, 2 and 4". The
    // later choices of "s", "has" and "have" follow the same count.
    const std::vector<int> unnamed = unnamedRoomsBelow(dir, room);
    if (unnamed.empty()) return;
    std::string rooms;
    for (std::size_t i = 0; i < unnamed.size(); ++i)
        rooms += (i == 0                    ? ""
                  : i + 1 == unnamed.size() ? " and "
                                            : ", ") +
                 std::to_string(unnamed[i]);
    std::printf(
        "warning: the game lists and lets callers join only as many rooms as have names, from "
        "room 0 on: room %d stays out of reach until room%s %s %s a name too\n",
        room, unnamed.size() == 1 ? "" : "s", rooms.c_str(), unnamed.size() == 1 ? "has" : "have");
}

// The room's name after the category; "Trivia" for questions of every category.
RoomTitle titleOf(const FetchPlan& plan) {
    // Both the real naming and the dry run take the title from here, so what a dry run announces
    // is what a store would write.
    return roomTitleOf(plan.category.empty() ? "Trivia" : plan.category);
}

// After a store: the credit recorded and an unnamed room named.
void recordFetch(const std::string& dir, int room, const ImportStored& stored,
                 const FetchPlan& plan) {
    // The range stored.first to stored.last ties the credit to just the questions of this import,
    // so others in the room are not covered by it.
    QuestionSource source{room,
                          stored.first,
                          stored.last,
                          OPENTDB_SOURCE,
                          OPENTDB_ADDRESS,
                          OPENTDB_LICENCE,
                          OPENTDB_LICENCE_URL,
                          sourceDateToday(),
                          queryText(plan)};
    std::string cause;
    // The questions are already in the room at this point. A failure to record the credit or to
    // name the room is therefore reported on standard error, and neither undoes the store nor
    // changes the exit status.
    if (addQuestionSource(dir, source, cause))
        std::printf("credit recorded in %s: %s (the board page shows it)\n", QUESTION_SOURCES_FILE,
                    creditText(source).c_str());
    else
        std::fprintf(stderr, "bbshost questions: the credit is not recorded: %s\n", cause.c_str());
    const RoomTitle title = titleOf(plan);
    // Tells a room named just now from one that had a name already: the call succeeds in both
    // cases, but only the first is announced.
    bool named = false;
    if (!nameUnnamedRoom(dir, room, title, named, cause))
        std::fprintf(stderr, "bbshost questions: room %d is not named: %s\n", room, cause.c_str());
    else if (named)
        std::printf(
            "room %d is named \"%s\" (\"%s\") in %s: restart the board to show it to callers\n",
            room, title.name.c_str(), title.description.c_str(), MESSAGE_FILE_NAME);
    warnOfGaps(dir, room);
}

// The dry run's counterpart of recordFetch: it reads the room's settings and reports, but writes
// nothing.
void tellNameToBe(const std::string& dir, int room, const FetchPlan& plan) {
    const RoomTitle title = titleOf(plan);
    if (!packs::readRoomSettingsText(dir, room).named)
        std::printf("dry run: room %d has no name and would be named \"%s\" (\"%s\")\n", room,
                    title.name.c_str(), title.description.c_str());
    warnOfGaps(dir, room);
}

int fetchFromOpenTdb(const CommandArgs& args, const std::string& dir, int room) {
    OpenTdbSettings settings;
    std::string cause;
    if (!apiSettings(args, settings, cause)) return fail(cause);
    const auto start = std::chrono::steady_clock::now();
    OpenTdbClient client(settings);
    FetchPlan plan;
    if (!planFetch(args, client, dir, room, plan, cause)) return fail(cause);
    std::printf("asking the Open Trivia Database (%s) for %s of %s\n",
                httpsAddressText(settings.api).c_str(),
                countOf(plan.query.amount, "question").c_str(), queryText(plan).c_str());
    // Output to a pipe or file is buffered, so without the flush this line could appear only after
    // the whole fetch.
    std::fflush(stdout);
    packs::OpenTdbPages pages;
    OpenTdbFetched fetched;
    // A failure on a later page discards the earlier ones too. The import has not begun, so the
    // room is unchanged whatever fetched.fetched says.
    if (!client.questions(plan.query, pages, fetched, cause)) {
        std::printf("stored no question in room %d: the fetch stopped after %s\n", room,
                    countOf(fetched.fetched, "question").c_str());
        return fail(cause);
    }
    reportFetched(fetched, client.requests(), start);
    if (fetched.fetched == 0) {
        std::printf("stored no question in room %d: none was fetched\n", room);
        return PACK_UNREADABLE;
    }
    ImportJob job;
    job.dir = dir;
    job.room = room;
    job.dryRun = args.flags.count("--dry-run") != 0;
    // The import's own warning about a missing name would be out of place, as recordFetch names
    // the room right after the store and tellNameToBe covers the dry run.
    job.warnUnnamed = false;
    if (!packRequest(args, OPENTDB_LABEL, job.request, cause)) return fail(cause);
    // These three are set after packRequest on purpose: they replace whatever --format and
    // --charset put there, because the form of the answer is known.
    job.request.bytes = pages.answer();
    job.request.formatName = "opentdb";
    job.request.charsetName = "utf-8";
    ImportStored stored;
    const int status = importPack(job, stored);
    // A first number of 0 means that nothing was stored, which holds after a dry run, a failure or
    // an import in which no question passed. No credit is then recorded and no room is named.
    if (stored.first > 0) recordFetch(dir, room, stored, plan);
    if (job.dryRun) tellNameToBe(dir, room, plan);
    return status;
}

}  // namespace

// Shared by the API fetch and the --url fetch. It leaves limits.maxBody alone, which the caller
// has to set.
bool fetchNetwork(const CommandArgs& args, HttpsLimits& limits, HttpsTrust& trust,
                  std::string& cause) {
    long seconds = DEFAULT_TIMEOUT_SECONDS;
    if (args.options.count("--timeout") != 0 &&
        !wholeNumber(args.options.at("--timeout"), 1, 600, seconds)) {
        cause = "--timeout takes seconds from 1 to 600, not " + args.options.at("--timeout");
        return false;
    }
    limits.connect = limits.read = std::chrono::seconds(seconds);
    // Connecting and each read have the plain timeout, while the request as a whole has four times
    // that: 15 seconds give 60, and the highest value, 600, gives 2400. An answer that keeps
    // trickling in is thus still cut off.
    limits.whole = std::chrono::seconds(seconds * WHOLE_REQUEST_TIMEOUTS);
    trust.caFile = option(args, "--ca-file", "");
    return true;
}

int runFetch(const CommandArgs& args) {
    // Comes before the check of DIR and ROOM, because listing needs no board and refuses both
    // words.
    if (args.flags.count("--list-categories") != 0) {
        if (!args.positional.empty()) return fail("--list-categories takes no DIR and ROOM");
        OpenTdbSettings settings;
        std::string cause;
        if (!apiSettings(args, settings, cause)) return fail(cause);
        OpenTdbClient client(settings);
        return listCategories(client, args);
    }
    int room = 0;
    std::string cause;
    if (args.positional.size() != 2) return fail("fetch takes DIR and ROOM");
    if (!boardAndRoom(args, room, cause)) return fail(cause);
    if (args.options.count("--url") == 0) return fetchFromOpenTdb(args, args.positional[0], room);
    // Options that only the API understands are refused beside --url instead of being ignored, so
    // nobody takes a whole pack for a filtered one.
    for (const char* apiOnly : {"--category", "--difficulty", "--amount", "--api"})
        if (args.options.count(apiOnly) != 0)
            return fail(std::string(apiOnly) + " is for the Open Trivia Database, not --url");
    return fetchPackFromUrl(args, args.positional[0], room);
}

}  // namespace server
