// Where the questions of a board's rooms came from, as `bbshost questions fetch` records each
// fetch beside the question files (QUESTION_SOURCES_FILE in the data directory, JSON): the
// source, its licence, the date and the question numbers it brought. The board page and
// `questions export` give from it the credit that a licence such as CC BY-SA asks for.
#pragma once

#include <string>
#include <vector>

#include "board/web/BoardStatusJson.h"
#include "platform/host/HostCore.h"

namespace server {

struct QuestionSource {
    int room = 0;
    int first = 0;  // the question numbers the fetch stored, first to last
    int last = 0;
    std::string source;      // "the Open Trivia Database (opentdb.com)", or a pack's address
    std::string address;     // where it was fetched from, https://...
    std::string licence;     // "CC BY-SA 4.0"; "" when the source named none
    std::string licenceUrl;  // the licence's text, https://...; "" with no licence
    std::string fetched;     // the date, YYYY-MM-DD (UTC)
    std::string query;       // what was asked for: "category Science & Nature, any difficulty"
};

// The source and licence of the Open Trivia Database's questions.
inline constexpr const char* OPENTDB_SOURCE = "the Open Trivia Database (opentdb.com)";
inline constexpr const char* OPENTDB_ADDRESS = "https://opentdb.com/";
inline constexpr const char* OPENTDB_LICENCE = "CC BY-SA 4.0";
inline constexpr const char* OPENTDB_LICENCE_URL =
    "https://creativecommons.org/licenses/by-sa/4.0/";

// "Questions from the Open Trivia Database (opentdb.com), CC BY-SA 4.0"; without a licence,
// "Questions from <source>".
std::string creditText(const QuestionSource& source);

// The credit with the licence's address and the date, as exports write it: "Questions from the
// Open Trivia Database (opentdb.com), CC BY-SA 4.0
// (https://creativecommons.org/licenses/by-sa/4.0/), fetched 2025-06-01".
std::string fullCreditText(const QuestionSource& source);

// Every source recorded in data directory `dir`, in the order of the fetches; none, true, when
// the file does not exist. Entries that are not whole are passed over. False with `cause` when
// the file cannot be read or is no JSON.
bool readQuestionSources(const std::string& dir, std::vector<QuestionSource>& sources,
                         std::string& cause);

// The sources of one room whose questions the room still holds (`questions` is its count).
std::vector<QuestionSource> roomSources(const std::vector<QuestionSource>& sources, int room,
                                        long questions);

// The credits the board page shows: one per source with a licence, with the rooms that still
// hold its questions, in the order of `rooms`.
std::vector<RoomCredit> roomCredits(const std::vector<QuestionSource>& sources,
                                    const std::vector<host::PublicRoom>& rooms);

// Records a fetch after those before it. False with `cause` when the file cannot be read or
// written.
bool addQuestionSource(const std::string& dir, const QuestionSource& source, std::string& cause);

// Today's date as the records give it, YYYY-MM-DD in UTC.
std::string sourceDateToday();

}  // namespace server
