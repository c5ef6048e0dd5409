// The periods of the leaderboards: a week starts on Monday at midnight and a month on its
// first day, in local time; the best of a period counts only questions that ended in it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "board/Leaderboard.h"
#include "tests/support/TempFolder.h"

namespace {

// Seconds since the epoch of a UTC date and time.
int64_t utc(int year, int month, int day, int hour = 0, int minute = 0) {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    return static_cast<int64_t>(timegm(&t));
}

class Leaderboard : public ::testing::Test {
protected:
    void SetUp() override {
        const char* zone = std::getenv("TZ");
        savedZone_ = zone ? zone : "";
        hadZone_ = zone != nullptr;
        setenv("TZ", "UTC", 1);
        tzset();
    }
    void TearDown() override {
        if (hadZone_)
            setenv("TZ", savedZone_.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    std::string savedZone_;
    bool hadZone_ = false;
};

// Periods start on Monday and on the first of the month.
TEST_F(Leaderboard, PeriodStarts) {
    using server::ScorePeriod;
    const struct {
        int64_t now;
        ScorePeriod period;
        int64_t start;
    } cases[] = {
        // Wednesday 23 December 2026: the week began on Monday the 21st.
        {utc(2026, 12, 23, 19, 30), ScorePeriod::Week, utc(2026, 12, 21)},
        {utc(2026, 12, 21, 0, 0), ScorePeriod::Week, utc(2026, 12, 21)},
        // Sunday the 27th still belongs to the week of the 21st.
        {utc(2026, 12, 27, 23, 59), ScorePeriod::Week, utc(2026, 12, 21)},
        // A week that began in the month before, and in the year before.
        {utc(2026, 12, 2, 8, 0), ScorePeriod::Week, utc(2026, 11, 30)},
        {utc(2027, 1, 1, 12, 0), ScorePeriod::Week, utc(2026, 12, 28)},
        {utc(2026, 12, 23, 19, 30), ScorePeriod::Month, utc(2026, 12, 1)},
        {utc(2026, 12, 1, 0, 0), ScorePeriod::Month, utc(2026, 12, 1)},
        {utc(2026, 12, 23, 19, 30), ScorePeriod::All, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(server::periodStart(c.period, c.now), c.start)
            << server::scorePeriodName(c.period) << " at " << c.now;
}

// A board without a question-health file has an empty list.
TEST_F(Leaderboard, NoHealthFile) {
    testsupport::TempFolder folder("qz-leaderboard");
    std::vector<health::PeriodScore> best;
    std::string cause;
    EXPECT_TRUE(server::bestOfPeriod(folder.root().string(), server::ScorePeriod::Week,
                                     utc(2026, 12, 23), best, cause));
    EXPECT_TRUE(best.empty());
}

// Only questions ended in the period count, and the best ten are kept.
TEST_F(Leaderboard, PeriodAndBestTen) {
    testsupport::TempFolder folder("qz-leaderboard");
    std::string cause;
    health::HealthFile* file =
        health::openHealthFile(folder.path(health::HEALTH_FILE_NAME).string(), cause);
    ASSERT_NE(file, nullptr) << cause;
    const int64_t monday = utc(2026, 12, 21);
    std::vector<health::OutcomeRow> rows;
    for (int player = 0; player < 12; ++player)
        rows.push_back({0, 1, monday, monday + 60, 0, 1, "p" + std::to_string(player), player + 1});
    rows.push_back({0, 2, monday - 120, monday - 1, 0, 1, "p0", 100});  // last week
    rows.push_back({0, 3, monday, monday + 90, 4, 2, "", 0});           // given away
    rows.push_back({0, 4, monday, monday + 95, 1, 1, "p3", 7});         // p3 twice
    ASSERT_TRUE(health::appendOutcomes(file, rows, cause)) << cause;
    health::closeHealthFile(file);

    std::vector<health::PeriodScore> best;
    ASSERT_TRUE(server::bestOfPeriod(folder.root().string(), server::ScorePeriod::Week,
                                     utc(2026, 12, 23), best, cause))
        << cause;
    ASSERT_EQ(best.size(), static_cast<std::size_t>(server::LEADERBOARD_SIZE));
    EXPECT_EQ(best[0].userId, "p11");
    EXPECT_EQ(best[0].points, 12);
    EXPECT_EQ(best[1].userId, "p3");  // 4 + 7 = 11 points in two answers, ahead of p10's 11
    EXPECT_EQ(best[1].answers, 2);
    EXPECT_EQ(best[2].userId, "p10");
    EXPECT_EQ(best.back().userId, "p2");
    best.clear();
    ASSERT_TRUE(server::bestOfPeriod(folder.root().string(), server::ScorePeriod::All,
                                     utc(2026, 12, 23), best, cause));
    EXPECT_EQ(best[0].userId, "p0");
    EXPECT_EQ(best[0].points, 101);
}

}  // namespace
