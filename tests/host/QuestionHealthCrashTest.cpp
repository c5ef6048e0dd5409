// The question-health file under SIGKILL: a board process reporting outcomes is killed at
// random moments; after each kill the file is sound, every outcome that a flush had confirmed
// is in it, and what it holds is the outcomes in the order reported, none torn or skipped.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <sstream>

#include "platform/host/BbsHost.h"
#include "platform/host/QuestionHealth.h"
#include "tests/host/HostTestSupport.h"
#include "tests/support/TempFolder.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int ROUNDS = 30;
constexpr int CONFIRM_EVERY = 25;

// The child: reports outcomes of room 0 with number `round` and the sequence 0, 1, .. as
// their put time; after every CONFIRM_EVERY it waits for them to be written (the look-up of
// recent numbers flushes) and says so on `report`. Runs until killed.
[[noreturn]] void runReporter(const std::string& folder, int round, int report) {
    if (chdir(folder.c_str()) != 0) _exit(99);
    hosttest::RecordingEnvironment environment;
    host::startHost(1, environment);
    for (int32_t sequence = 0;; ++sequence) {
        QuestionOutcome outcome{};
        outcome.room = 0;
        outcome.number = static_cast<int16_t>(round);
        outcome.putTime = sequence;
        outcome.hintsShown = static_cast<int16_t>(sequence % 5);
        outcome.ending = QUESTION_SOLVED;
        outcome.points = 7;
        std::snprintf(outcome.solver, sizeof outcome.solver, "player%d", sequence % 13);
        reportQuestionOutcome(&outcome);
        if ((sequence + 1) % CONFIRM_EVERY != 0) continue;
        int16_t newest = 0;
        if (recentQuestionNumbers(0, &newest, 1) != 1 || newest != round) _exit(98);
        char line[32];
        const int length = std::snprintf(line, sizeof line, "%d\n", sequence + 1);
        if (write(report, line, static_cast<std::size_t>(length)) != length) _exit(97);
    }
}

std::string readAll(int fd, Clock::time_point deadline) {
    std::string text;
    char buffer[512];
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        pollfd waiting{fd, POLLIN, 0};
        if (poll(&waiting, 1, left > 0 ? static_cast<int>(left) : 0) <= 0) return text;
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got <= 0) return text;
        text.append(buffer, static_cast<std::size_t>(got));
    }
}

struct FileState {
    std::string integrity;
    std::vector<int64_t> sequences;  // put times of the round's rows, in row order
    bool rowsWhole = true;           // every row has the fields the reporter gave it
};

FileState readRound(const std::string& path, int round) {
    FileState state;
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* query = nullptr;
    sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &query, nullptr);
    if (query && sqlite3_step(query) == SQLITE_ROW)
        state.integrity = reinterpret_cast<const char*>(sqlite3_column_text(query, 0));
    sqlite3_finalize(query);
    sqlite3_prepare_v2(db,
                       "SELECT putTime, hintsShown, ending, solver, points FROM outcomes"
                       " WHERE number = ? ORDER BY id",
                       -1, &query, nullptr);
    sqlite3_bind_int(query, 1, round);
    while (query && sqlite3_step(query) == SQLITE_ROW) {
        const int64_t sequence = sqlite3_column_int64(query, 0);
        state.sequences.push_back(sequence);
        const std::string solver = reinterpret_cast<const char*>(sqlite3_column_text(query, 3));
        state.rowsWhole =
            state.rowsWhole && sqlite3_column_int(query, 1) == sequence % 5 &&
            std::string(reinterpret_cast<const char*>(sqlite3_column_text(query, 2))) == "solved" &&
            solver == "player" + std::to_string(sequence % 13) && sqlite3_column_int(query, 4) == 7;
    }
    sqlite3_finalize(query);
    sqlite3_close(db);
    return state;
}

// A killed board loses only unflushed outcomes and leaves a sound file.
TEST(HealthCrash, KilledBoard) {
    testsupport::TempFolder folder("qz-health-crash");
    const std::string path = folder.path(health::HEALTH_FILE_NAME).string();
    const unsigned seed = static_cast<unsigned>(Clock::now().time_since_epoch().count());
    std::mt19937 random(seed);
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::size_t earlierRows = 0;
    long confirmedTotal = 0;
    for (int round = 1; round <= ROUNDS; ++round) {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        std::fflush(stdout);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(fds[0]);
            runReporter(folder.root().string(), round, fds[1]);
        }
        ::close(fds[1]);
        const int delayMicros = std::uniform_int_distribution<int>(2000, 60000)(random);
        std::string reported =
            readAll(fds[0], Clock::now() + std::chrono::microseconds(delayMicros));
        kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the reporter stopped with " << WEXITSTATUS(status);
        reported += readAll(fds[0], Clock::now());
        ::close(fds[0]);
        long confirmed = 0;
        std::istringstream lines(reported);
        for (long count; lines >> count;) confirmed = count;
        confirmedTotal += confirmed;

        const FileState state = readRound(path, round);
        if (confirmed > 0 || !state.sequences.empty()) {
            ASSERT_EQ(state.integrity, "ok") << "round " << round;
        }
        ASSERT_GE(static_cast<long>(state.sequences.size()), confirmed) << "round " << round;
        for (std::size_t i = 0; i < state.sequences.size(); ++i)
            ASSERT_EQ(state.sequences[i], static_cast<int64_t>(i)) << "round " << round;
        EXPECT_TRUE(state.rowsWhole) << "round " << round;
        EXPECT_EQ(readRound(path, round - 1).sequences.size(), earlierRows)
            << "a later board changed an earlier round's rows";
        earlierRows = state.sequences.size();
    }
    std::printf("%d kills, %ld outcomes confirmed written\n", ROUNDS, confirmedTotal);
    EXPECT_GT(confirmedTotal, 0) << "the reporters got some work done";
}

}  // namespace
