// The question-health file refusing rows as a full disk does: the host's writer keeps the
// outcomes it could not write, in the order reported, and writes them once the file takes rows
// again, at the board's stop or on its own next try; past its bound it keeps the newest; the
// operator is told once that writing fails, once that outcomes are dropped and once that
// writing works again.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "platform/host/BbsHost.h"
#include "platform/host/HealthWriter.h"
#include "tests/host/HostTestSupport.h"
#include "tests/support/FullHealthFile.h"
#include "tests/support/TempFolder.h"

namespace {

constexpr int32_t OUTCOMES = 400;  // some dozen pages: more than a full file can take

class FullHealth : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::current_path(folder.root());
        host::startHost(1, environment);
        report(0);
        int16_t newest = 0;
        ASSERT_EQ(recentQuestionNumbers(0, &newest, 1), 1) << "the writer holds its connection";
    }
    void TearDown() override {
        host::shutdownHost();
        std::filesystem::current_path(workingFolder);
    }

    // A solved question of room 0 whose number and put time are `sequence`.
    static void report(int32_t sequence) {
        QuestionOutcome outcome{};
        outcome.room = 0;
        outcome.number = static_cast<int16_t>(sequence % 32000);
        outcome.putTime = sequence;
        outcome.ending = QUESTION_SOLVED;
        outcome.points = 10;
        outcome.players = 1;
        std::snprintf(outcome.solver, sizeof outcome.solver, "player%d", sequence % 7);
        reportQuestionOutcome(&outcome);
    }

    static std::vector<int16_t> newest(int16_t count) {
        std::vector<int16_t> numbers(static_cast<std::size_t>(count));
        numbers.resize(static_cast<std::size_t>(recentQuestionNumbers(0, numbers.data(), count)));
        return numbers;
    }

    // The put times of the file's rows in the order they were written, read read-only.
    std::vector<int32_t> putTimes() const {
        std::vector<int32_t> times;
        sqlite3* db = nullptr;
        const std::string path = folder.path(health::HEALTH_FILE_NAME).string();
        sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_stmt* query = nullptr;
        sqlite3_prepare_v2(db, "SELECT putTime FROM outcomes ORDER BY id", -1, &query, nullptr);
        while (query != nullptr && sqlite3_step(query) == SQLITE_ROW)
            times.push_back(sqlite3_column_int(query, 0));
        sqlite3_finalize(query);
        sqlite3_close(db);
        return times;
    }

    std::vector<std::string> consoleWith(const std::string& part) const {
        std::vector<std::string> found;
        for (const std::string& line : environment.consoleLines)
            if (line.find(part) != std::string::npos) found.push_back(line);
        return found;
    }

    static std::vector<int32_t> sequence(int32_t first, int32_t last) {
        std::vector<int32_t> all;
        for (int32_t n = first; n <= last; ++n) all.push_back(n);
        return all;
    }

    const std::filesystem::path workingFolder = std::filesystem::current_path();
    testsupport::TempFolder folder{"qz-health-full"};
    testsupport::FullHealthFile full;
    hosttest::RecordingEnvironment environment;
};

// What the full file refused waits, counts for the fresh draw, and is written at the stop.
TEST_F(FullHealth, WrittenAtStop) {
    full.fill();
    for (int32_t n = 1; n <= OUTCOMES; ++n) report(n);
    EXPECT_EQ(newest(3), (std::vector<int16_t>{OUTCOMES, OUTCOMES - 1, OUTCOMES - 2}))
        << "the outcomes that wait are the newest";
    EXPECT_LT(putTimes().size(), static_cast<std::size_t>(OUTCOMES + 1));
    for (int32_t n = OUTCOMES + 1; n <= OUTCOMES + 40; ++n) report(n);
    newest(1);
    const std::vector<std::string> refused = consoleWith("database or disk is full");
    ASSERT_EQ(refused.size(), 1u) << testing::PrintToString(environment.consoleLines);
    EXPECT_NE(refused[0].find("written when the file takes them"), std::string::npos) << refused[0];

    full.makeRoom();
    host::shutdownHost();
    EXPECT_EQ(putTimes(), sequence(0, OUTCOMES + 40)) << "every outcome, in order, once";
    ASSERT_EQ(consoleWith("written again").size(), 1u)
        << testing::PrintToString(environment.consoleLines);
    EXPECT_EQ(consoleWith("database or disk is full").size(), 1u);
}

// Once the file takes rows again the writer writes what waited on its own.
TEST_F(FullHealth, WrittenOnNextTry) {
    full.fill();
    for (int32_t n = 1; n <= OUTCOMES; ++n) report(n);
    newest(1);
    ASSERT_EQ(consoleWith("database or disk is full").size(), 1u);
    full.makeRoom();
    const auto safetyNet = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (putTimes().size() < OUTCOMES + 1u && std::chrono::steady_clock::now() < safetyNet)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(putTimes(), sequence(0, OUTCOMES));
    report(OUTCOMES + 1);  // the host tells the writer's news when it next reports
    EXPECT_EQ(consoleWith("written again").size(), 1u)
        << testing::PrintToString(environment.consoleLines);
}

// Past its bound the writer keeps the newest outcomes and says once that it drops.
TEST_F(FullHealth, BoundKeepsNewest) {
    constexpr int32_t PAST_BOUND = 25;
    const int32_t kept = static_cast<int32_t>(host::detail::HealthWriter::KEPT_ROWS);
    full.fill();
    int32_t last = 0;
    while (consoleWith("database or disk is full").empty() && last < OUTCOMES) {
        report(++last);
        newest(1);  // a try now, until one is refused: the rows before it fit the file
    }
    ASSERT_EQ(consoleWith("database or disk is full").size(), 1u);
    const auto written = static_cast<int32_t>(putTimes().size());
    const int32_t lastReported = written + kept + PAST_BOUND - 1;  // kept + PAST_BOUND wait
    while (last < lastReported) report(++last);
    newest(1);
    ASSERT_EQ(consoleWith("the oldest are dropped").size(), 1u)
        << testing::PrintToString(environment.consoleLines);

    full.makeRoom();
    host::shutdownHost();
    std::vector<int32_t> expected = sequence(0, written - 1);
    const std::vector<int32_t> newestKept = sequence(lastReported - kept + 1, lastReported);
    expected.insert(expected.end(), newestKept.begin(), newestKept.end());
    EXPECT_EQ(putTimes(), expected) << "the newest are written, in order";
    const std::vector<std::string> again = consoleWith("written again");
    ASSERT_EQ(again.size(), 1u) << testing::PrintToString(environment.consoleLines);
    EXPECT_NE(again[0].find(std::to_string(PAST_BOUND) + " outcomes were dropped"),
              std::string::npos)
        << again[0];
    EXPECT_EQ(consoleWith("the oldest are dropped").size(), 1u);
}

// An outcome with no known ending, which the file would refuse for good, is left out alone,
// with a console line; the outcomes around it are written.
TEST_F(FullHealth, UnknownEndingLeftOut) {
    report(1);
    QuestionOutcome strange{};
    strange.putTime = 2;
    strange.ending = 9;
    reportQuestionOutcome(&strange);
    report(3);
    host::shutdownHost();
    EXPECT_EQ(putTimes(), (std::vector<int32_t>{0, 1, 3}));
    EXPECT_EQ(consoleWith("no known ending (9) is not recorded").size(), 1u)
        << testing::PrintToString(environment.consoleLines);
}

}  // namespace
