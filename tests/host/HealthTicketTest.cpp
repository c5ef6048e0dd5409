// The write tickets of the question-health rows: a solved question's row takes one, and the
// ticket is durable only once the row is in the file (so a player is told of the points only
// then); a row without points takes none; a row the full file refuses has its ticket settled
// all the same, waiting in memory as before.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "platform/host/BbsHost.h"
#include "platform/host/QuestionHealth.h"
#include "platform/keyed/Durability.h"
#include "tests/host/HostTestSupport.h"
#include "tests/support/FullHealthFile.h"
#include "tests/support/TempFolder.h"

namespace {

class HealthTicket : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::current_path(folder.root());
        host::startHost(1, environment);
    }
    void TearDown() override {
        host::shutdownHost();
        std::filesystem::current_path(workingFolder);
    }

    static void report(int16_t ending, int16_t number) {
        QuestionOutcome outcome{};
        outcome.number = number;
        outcome.ending = ending;
        outcome.points = ending == QUESTION_SOLVED ? 10 : 0;
        outcome.players = 1;
        std::snprintf(outcome.solver, sizeof outcome.solver, "alice");
        reportQuestionOutcome(&outcome);
    }

    // Waits (within a safety net) until every write up to `ticket` counts as durable.
    static bool durableBy(keyed::WriteTicket ticket) {
        const auto safetyNet = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (keyed::durableTicket() < ticket && std::chrono::steady_clock::now() < safetyNet)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return keyed::durableTicket() >= ticket;
    }

    int rowsInFile() const {
        sqlite3* db = nullptr;
        sqlite3_open_v2(folder.path(health::HEALTH_FILE_NAME).c_str(), &db, SQLITE_OPEN_READONLY,
                        nullptr);
        sqlite3_stmt* query = nullptr;
        sqlite3_prepare_v2(db, "SELECT count(*) FROM outcomes", -1, &query, nullptr);
        const int rows =
            query && sqlite3_step(query) == SQLITE_ROW ? sqlite3_column_int(query, 0) : -1;
        sqlite3_finalize(query);
        sqlite3_close(db);
        return rows;
    }

    const std::filesystem::path workingFolder = std::filesystem::current_path();
    testsupport::TempFolder folder{"qz-health-ticket"};
    testsupport::FullHealthFile full;  // catches the writer's connection, made after it
    hosttest::RecordingEnvironment environment;
};

TEST_F(HealthTicket, SolvedRowInFile) {
    const keyed::WriteTicket before = keyed::lastTicket();
    report(QUESTION_GIVEN_AWAY, 1);
    EXPECT_EQ(keyed::lastTicket(), before) << "a row without points waits for nothing";
    report(QUESTION_SOLVED, 2);
    const keyed::WriteTicket solved = keyed::lastTicket();
    ASSERT_GT(solved, before);
    ASSERT_TRUE(durableBy(solved));
    EXPECT_EQ(rowsInFile(), 2) << "the solved row and the one before it are in the file";
}

TEST_F(HealthTicket, RefusedRowsSettled) {
    report(QUESTION_GIVEN_AWAY, 1);
    int16_t newest = 0;
    ASSERT_EQ(recentQuestionNumbers(0, &newest, 1), 1) << "the writer holds its connection";
    full.fill();
    for (int16_t number = 2; number < 400; ++number) report(QUESTION_SOLVED, number);
    EXPECT_TRUE(durableBy(keyed::lastTicket())) << "settled when refused, not held for ever";
    recentQuestionNumbers(0, &newest, 1);  // the host tells the writer's news when it next asks
    bool refused = false;
    for (const std::string& line : environment.consoleLines)
        refused = refused || line.find("database or disk is full") != std::string::npos;
    EXPECT_TRUE(refused) << testing::PrintToString(environment.consoleLines);
    full.makeRoom();
}

}  // namespace
