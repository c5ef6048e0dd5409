// The rooms tell the host how each question ended: a row per question put, in the board's
// question-health file, with its room, number, times, hints, ending, solver and points.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <tuple>

#include "platform/host/BbsHost.h"
#include "platform/host/QuestionHealth.h"
#include "tests/module/QuizBoard.h"
#include "tests/support/FullHealthFile.h"

namespace quiztest {
namespace {

// room, number, putTime offset, endTime offset, hints, ending, solver, points, players
using Row = std::tuple<int, int, int64_t, int64_t, int, std::string, std::string, int, int>;

// The rows of one room, in the order they were written.
std::vector<Row> healthRows(const std::string& path, int64_t start, int room) {
    sqlite3* db = nullptr;
    std::vector<Row> rows;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return rows;
    }
    sqlite3_stmt* query = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT room, number, putTime, endTime, hintsShown, ending,"
                       " coalesce(solver, ''), points, players FROM outcomes WHERE room = ?"
                       " ORDER BY id",
                       -1, &query, nullptr);
    sqlite3_bind_int(query, 1, room);
    while (query != nullptr && sqlite3_step(query) == SQLITE_ROW) {
        rows.emplace_back(sqlite3_column_int(query, 0), sqlite3_column_int(query, 1),
                          sqlite3_column_int64(query, 2) - start,
                          sqlite3_column_int64(query, 3) - start, sqlite3_column_int(query, 4),
                          reinterpret_cast<const char*>(sqlite3_column_text(query, 5)),
                          reinterpret_cast<const char*>(sqlite3_column_text(query, 6)),
                          sqlite3_column_int(query, 7), sqlite3_column_int(query, 8));
    }
    sqlite3_finalize(query);
    sqlite3_close(db);
    return rows;
}

// Every question put leaves a row of how it ended.
TEST(Health, RowPerQuestionPut) {
    QuizBoard board({{6, "2"}, {19, ""}, {22, ""}, {25, ""}});
    board.host.addQuestions(0, {{"Nobody here?", "Nobody"}});
    board.host.addQuestions(1, {{"Capital of France?", "Paris"}});
    board.start();
    const int64_t start = board.host.now();
    board.toRoom(0, 1);
    board.toRoom(2, 1);
    board.tick();             // put at +5
    board.tick();             // hint 1 at +10
    board.reply(2, "paris");  // solved by u2 after one hint: tier 1
    board.tick();             // put at +15
    board.reply(0, "force");  // forced with no hint
    board.tick(4);            // put at +20, hints at +25 and +30, given away at +35 and put
    board.tick();             // hint 1 of the last one at +40
    board.host.shutdown();    // still open
    const std::string path = board.path(health::HEALTH_FILE_NAME);
    const std::vector<Row> expected = {
        {1, 1, 5, 10, 1, "solved", "u2", 7, 2},
        {1, 1, 15, 15, 0, "forced", "", 0, 2},
        {1, 1, 20, 35, 2, "given-away", "", 0, 2},
        {1, 1, 35, 40, 1, "left-open", "", 0, 2},
    };
    EXPECT_EQ(healthRows(path, start, 1), expected);
    // Room 0 had its questions put and given away with nobody in it.
    const std::vector<Row> empty = healthRows(path, start, 0);
    ASSERT_EQ(empty.size(), 3u);
    for (const Row& row : empty) EXPECT_EQ(std::get<8>(row), 0);
    EXPECT_EQ(std::get<5>(empty.front()), "given-away");
}

// "force" with no open question records nothing.
TEST(Health, IdleForceNoRow) {
    QuizBoard board({{19, ""}, {22, ""}, {25, ""}});
    board.host.addQuestions(0, {{"Q?", "A"}});
    board.start();
    board.toRoom(0, 0);
    board.reply(0, "force");
    board.reply(0, "A");
    board.host.shutdown();
    EXPECT_TRUE(healthRows(board.path(health::HEALTH_FILE_NAME), 0, 0).empty());
}

// Points a player was told of while the health file refused rows (its disk full, the player
// file's not) are in the file once it takes rows again: its period scores match the player file.
// The file takes rows while its last page has room; the rounds go on until it refuses one.
TEST(Health, ToldPointsOutliveFull) {
    constexpr int MOST_ROUNDS = 1000;
    constexpr int ROUNDS_REFUSED = 3;
    testsupport::FullHealthFile full;
    QuizBoard board({{6, "10"}, {120, "fresh"}});  // the fresh draw opens the file at start
    board.host.addQuestions(1, {{"Capital of France?", "Paris"}});
    board.start();
    board.toRoom(0, 1);
    const auto refusals = [&] {
        const std::vector<std::string> lines = board.host.console();
        return std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
            return line.find("database or disk is full") != std::string::npos;
        });
    };
    full.fill();
    int told = 0;
    for (int round = 0, refused = 0; round < MOST_ROUNDS && refused < ROUNDS_REFUSED; ++round) {
        board.tick();
        ASSERT_EQ(only(board.reply(0, "Paris"), 71), (std::vector<Msg>{msg(71, {"10"})}))
            << "round " << round;
        told += 10;
        int16_t newest = 0;
        ASSERT_EQ(recentQuestionNumbers(1, &newest, 1), 1);  // the writer tries now
        if (refusals() > 0) ++refused;
    }
    ASSERT_EQ(refusals(), 1) << "the file refused a row, and that was told once";
    EXPECT_LT(healthRows(board.path(health::HEALTH_FILE_NAME), 0, 1).size(),
              static_cast<std::size_t>(told / 10));

    full.makeRoom();
    board.host.shutdown();
    long scored = 0;
    for (const Row& row : healthRows(board.path(health::HEALTH_FILE_NAME), 0, 1))
        if (std::get<6>(row) == "u0") scored += std::get<7>(row);
    ASSERT_TRUE(board.player("u0").has_value());
    EXPECT_EQ(int32_t(board.player("u0")->total), told);
    EXPECT_EQ(scored, told) << "the period scores hold every point the player was told of";
}

}  // namespace
}  // namespace quiztest
