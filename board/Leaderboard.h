// The best players of a period (this week, this month, all time) from the board's
// question-health file, for `bbshost scores` and the board's web page.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/host/QuestionHealth.h"

namespace server {

enum class ScorePeriod { Week, Month, All };

inline constexpr int LEADERBOARD_SIZE = 10;

// "week", "month", "all" and the way round.
const char* scorePeriodName(ScorePeriod period);
bool parseScorePeriod(const std::string& name, ScorePeriod& period);

// The first second of the period that holds `now`, in local time: Monday 00:00 of the week,
// the first of the month at 00:00, or 0 for all time.
int64_t periodStart(ScorePeriod period, int64_t now);

// The best LEADERBOARD_SIZE players of the period holding `now` (seconds since the epoch),
// by points won in questions that ended in it, best first, from the board in `dataDir`. A
// board with no question-health file yet has an empty list. False with `cause` when the file
// cannot be read.
bool bestOfPeriod(const std::string& dataDir, ScorePeriod period, int64_t now,
                  std::vector<health::PeriodScore>& best, std::string& cause);

}  // namespace server
