// A writer killed with SIGKILL at random moments: after each kill the file passes the check
// and holds every write that the writer saw return.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <sstream>

#include "tests/keyed/KeyedTestSupport.h"

namespace {

using namespace keyedtest;
using Clock = std::chrono::steady_clock;

constexpr int ROUNDS = 40;
constexpr int UPDATES_PER_PLAYER = 3;

void writerFailed(const char*, int16_t status, const char*) {
    _exit(100 + status);
}

// The child: inserts players named r<round>-<n> and updates each a few times, reporting every
// write on `report` after it returned ("<userId> <total>"). Runs until killed.
[[noreturn]] void runWriter(const std::string& path, int round, int report) {
    keyed::setFailureHandler(writerFailed);
    keyed::KeyedFile file = keyed::open(path.c_str(), PLAYER_RECORD_LENGTH);
    if (!file) _exit(99);
    for (int n = 0; n < 1000000; ++n) {
        const std::string id = "r" + std::to_string(round) + "-" + std::to_string(n);
        PlayerRecord player = makePlayer(id.c_str(), 1);
        for (int total = 1; total <= UPDATES_PER_PLAYER + 1; ++total) {
            player.total = total;
            player.gameScores[round % 10] = static_cast<int16_t>(total);
            if (!(total == 1 ? keyed::insert(&player) : keyed::update(&player))) _exit(98);
            char line[64];
            const int length = std::snprintf(line, sizeof line, "%s %d\n", id.c_str(), total);
            if (write(report, line, static_cast<std::size_t>(length)) != length) _exit(97);
        }
    }
    _exit(0);
}

// Reads what the writer reported until `deadline` (or, with no deadline, until end of input).
void readReports(int fd, std::string& reported, Clock::time_point deadline, bool untilEnd) {
    char buffer[4096];
    for (;;) {
        int timeout = 100;
        if (!untilEnd) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now())
                    .count();
            if (left <= 0) return;
            timeout = static_cast<int>(left);
        }
        pollfd waiting{fd, POLLIN, 0};
        if (poll(&waiting, 1, timeout) <= 0) {
            if (untilEnd) continue;
            return;
        }
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got <= 0) return;
        reported.append(buffer, static_cast<std::size_t>(got));
    }
}

// Killed writer loses no returned write and leaves a sound file.
TEST(Crash, KilledWriterLosesNothing) {
    TempDir dir;
    const std::string path = dir.path(PLAYER_FILE_NAME);
    createPlayerFile(path);
    const unsigned seed = static_cast<unsigned>(Clock::now().time_since_epoch().count());
    std::mt19937 random(seed);
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::map<std::string, int32_t> confirmed;  // user-ID -> last total reported written

    for (int round = 0; round < ROUNDS; ++round) {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(fds[0]);
            runWriter(path, round, fds[1]);
        }
        ::close(fds[1]);
        std::string reported;
        const int delayMicros = std::uniform_int_distribution<int>(0, 40000)(random);
        readReports(fds[0], reported, Clock::now() + std::chrono::microseconds(delayMicros), false);
        kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status))
            << "the writer stopped by itself with " << WEXITSTATUS(status);
        readReports(fds[0], reported, {}, true);
        ::close(fds[0]);

        std::istringstream lines(reported);
        std::string id;
        int32_t total;
        while (lines >> id >> total) confirmed[id] = total;

        std::vector<std::string> problems;
        ASSERT_TRUE(keyed::checkFile(path, problems))
            << "round " << round << ": " << problems.front();
        keyed::setFailureHandler(recordingHandler);
        keyed::KeyedFile file = keyed::open(path.c_str(), PLAYER_RECORD_LENGTH);
        ASSERT_NE(file, nullptr);
        for (const auto& [userId, wanted] : confirmed) {
            PlayerRecord key = makePlayer(userId.c_str(), 0), stored;
            ASSERT_EQ(keyed::obtain(&stored, key.userId, PLAYER_KEY_USER_ID, GET_EQUAL), 1)
                << userId;
            // The write after the last reported one may have committed before the kill.
            EXPECT_TRUE(stored.total == wanted || stored.total == wanted + 1)
                << userId << " " << int32_t(stored.total);
        }
        keyed::close(file);
    }
    std::printf("%d kills, %zu players written\n", ROUNDS, confirmed.size());
    EXPECT_GT(confirmed.size(), static_cast<std::size_t>(ROUNDS))
        << "the writers got some work done";
}

}  // namespace
