// Period leaderboards: the start of a period in local time and the query of the health file.
#include "board/Leaderboard.h"

#include <ctime>
#include <filesystem>

namespace server {
namespace {

// Turns a period name into a time range and asks the question-health file for the best scores in
// it. One table maps names both ways, so parsing and printing agree. bestOfPeriod gets its lower
// bound from periodStart, then opens, queries and closes the file within the call.
struct PeriodName {
    ScorePeriod period;
    const char* name;
};
constexpr PeriodName PERIOD_NAMES[] = {
    {ScorePeriod::Week, "week"}, {ScorePeriod::Month, "month"}, {ScorePeriod::All, "all"}};

constexpr int DAYS_SINCE_MONDAY[7] = {6, 0, 1, 2, 3, 4, 5};  // by tm_wday, Sunday first

}  // namespace

const char* scorePeriodName(ScorePeriod period) {
    for (const PeriodName& entry : PERIOD_NAMES)
        if (entry.period == period) return entry.name;
    return "all";
}

bool parseScorePeriod(const std::string& name, ScorePeriod& period) {
    for (const PeriodName& entry : PERIOD_NAMES) {
        if (name == entry.name) {
            period = entry.period;
            return true;
        }
    }
    return false;
}

int64_t periodStart(ScorePeriod period, int64_t now) {
    if (period == ScorePeriod::All) return 0;
    const std::time_t at = static_cast<std::time_t>(now);
    std::tm local{};
    localtime_r(&at, &local);
    // Sunday the 3rd gives day 3 - 6 = -3, which mktime below normalizes into the previous month.
    if (period == ScorePeriod::Week)
        local.tm_mday -= DAYS_SINCE_MONDAY[local.tm_wday];
    else
        local.tm_mday = 1;
    local.tm_hour = local.tm_min = local.tm_sec = 0;
    // Makes mktime work out daylight saving for that midnight; the flag for now could be an hour
    // off across a clock change.
    local.tm_isdst = -1;
    return static_cast<int64_t>(std::mktime(&local));
}

bool bestOfPeriod(const std::string& dataDir, ScorePeriod period, int64_t now,
                  std::vector<health::PeriodScore>& best, std::string& cause) {
    const std::filesystem::path path = std::filesystem::path(dataDir) / health::HEALTH_FILE_NAME;
    // Returns before best is touched, so the caller must pass it in empty.
    if (!std::filesystem::exists(path)) return true;
    health::HealthFile* file = health::openHealthFile(path.string(), cause);
    if (file == nullptr) return false;
    const bool ok =
        health::bestOfPeriod(file, periodStart(period, now), LEADERBOARD_SIZE, best, cause);
    health::closeHealthFile(file);
    return ok;
}

}  // namespace server
