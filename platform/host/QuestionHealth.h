// The question-health file of a board: one row per question put to a room (which question,
// when, how many hints, how it ended and who solved it at how many points), in an SQLite file
// of the data directory. The host writes it in batches; the board's tools read its figures.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace health {

inline constexpr char HEALTH_FILE_NAME[] = "question-health.db";
// The file's format number, kept in its SQLite user_version: 1 is the layout that opening a
// file makes, which brings one of 0 (made before the number was kept) up to it. A file of a
// higher number, from a later version of the program, is refused.
inline constexpr int HEALTH_FILE_FORMAT = 1;

// How a question ended: the values of QuestionOutcome.ending in BbsHost.h.
enum class Ending : int16_t { Solved = 1, GivenAway = 2, Forced = 3, LeftOpen = 4 };

// "solved", "given-away", "forced", "left-open"; null for another value.
const char* endingName(int16_t ending);

struct OutcomeRow {
    int room = 0;
    int number = 0;
    int64_t putTime = 0;  // seconds since the epoch
    int64_t endTime = 0;
    int hintsShown = 0;
    int16_t ending = 0;
    std::string solver;  // the solver's user-ID; empty unless solved
    int points = 0;      // points the solver won
    int players = 0;     // players in the room when it ended
};

// An open health file (one SQLite connection).
struct HealthFile;

// False, with the reason in `cause`, for a file that a later version of the program made (its
// format number above HEALTH_FILE_FORMAT); true for every other, also one that is missing or
// cannot be opened, which opening it reports.
bool readableFormat(const std::string& path, std::string& cause);

// Opens the file, making it and its table when missing; refuses one of a later format. Null
// with `cause` on failure.
HealthFile* openHealthFile(const std::string& path, std::string& cause);
void closeHealthFile(HealthFile* file);

// Appends rows in one transaction: all of them or none.
bool appendOutcomes(HealthFile* file, const std::vector<OutcomeRow>& rows, std::string& cause);

// The question numbers last put in a room, newest first, at most `limit`.
bool recentNumbers(HealthFile* file, int room, int limit, std::vector<int16_t>& numbers,
                   std::string& cause);

// The figures of one question over the rows of its askings: those that ended (not LeftOpen)
// with at least one player in the room.
struct QuestionFigures {
    int room = 0;
    int number = 0;
    long asked = 0;
    long solved = 0;
    long solvedWithoutHint = 0;
    long givenAway = 0;
    long forced = 0;
    double meanHintsAtSolve = 0;  // over the solved askings
};

// Every question of a room (room -1: all rooms) that has been asked, by room and number.
bool questionFigures(HealthFile* file, int room, std::vector<QuestionFigures>& figures,
                     std::string& cause);

// One player's points in a period.
struct PeriodScore {
    std::string userId;
    long points = 0;
    long answers = 0;
};

// The players with the most points won in questions ended at or after `since` (seconds since
// the epoch; 0 for all time), best first, at most `limit`. Equal points: more answers first,
// then by user-ID.
bool bestOfPeriod(HealthFile* file, int64_t since, int limit, std::vector<PeriodScore>& best,
                  std::string& cause);

}  // namespace health
