// Benchmarks of the game module through the host core: one question tick over ten rooms with
// 1,000 players, and the best list over player files of 100 and 100,000 records.
#include <benchmark/benchmark.h>

#include <cstring>

#include "tests/support/ModuleWorld.h"

namespace {

constexpr int PLAYERS = 1000;

// Player records with distinct totals, written straight into the player file.
void fillPlayers(int count) {
    // The board is not running yet when this is called: the records go in and the file is closed
    // before startBoard().
    keyed::KeyedFile file = keyed::open(PLAYER_FILE_NAME, PLAYER_RECORD_LENGTH);
    moduleworld::failIf(file == nullptr, "cannot open the player file");
    for (int i = 0; i < count; ++i) {
        PlayerRecord record{};
        std::snprintf(record.userId, sizeof record.userId, "Player%06d", i);
        // The remainder by 30000 keeps the score within an int16_t, whose limit is 32767.
        record.gameScores[i % ROOM_COUNT] = static_cast<int16_t>(i % 30000);
        record.total = i % 30000;
        record.firstGame = static_cast<int16_t>(i % ROOM_COUNT);
        keyed::insert(&record);
    }
    keyed::close(file);
}

void BM_QuestionTickTenRoomsThousandPlayers(benchmark::State& state) {
    moduleworld::CountingEnvironment environment;
    const std::string folder = moduleworld::makeDataFolder(QZ_BIN_DIR, "bench-tick", 200);
    moduleworld::startBoard(environment, PLAYERS, QZ_BIN_DIR);
    for (int c = 0; c < PLAYERS; ++c) {
        moduleworld::enterQuiz(c, "Caller" + std::to_string(c), {});
        // The caller's number modulo ROOM_COUNT picks the room, which spreads the players evenly.
        host::inputLine(c, std::to_string(c % ROOM_COUNT));
    }
    // Read once, after everyone is seated. Each pass then moves the clock by this interval, and
    // seating stays outside the timed loop.
    const int tick = static_cast<int>(host::secondsUntilNextTimer());
    for (auto _ : state) moduleworld::advance(environment, tick);
    state.counters["bytes_per_tick"] = benchmark::Counter(
        static_cast<double>(environment.deliveredBytes), benchmark::Counter::kAvgIterations);
    // The host is shut down before its data folder is removed.
    host::shutdownHost();
    moduleworld::removeDataFolder(folder);
}
BENCHMARK(BM_QuestionTickTenRoomsThousandPlayers)->Unit(benchmark::kMicrosecond);

void BM_BestList(benchmark::State& state) {
    moduleworld::CountingEnvironment environment;
    const std::string folder = moduleworld::makeDataFolder(QZ_BIN_DIR, "bench-best", 5);
    // The file must be full before the board starts. Filling it, the start and the entry into the
    // quiz are not timed.
    fillPlayers(static_cast<int>(state.range(0)));
    moduleworld::startBoard(environment, 4, QZ_BIN_DIR);
    moduleworld::enterQuiz(0, "Reader", {});
    for (auto _ : state) host::inputLine(0, "H");
    host::shutdownHost();
    moduleworld::removeDataFolder(folder);
}
// Two sizes, a thousandfold apart, show how the cost of the list grows with the player file.
BENCHMARK(BM_BestList)->Arg(100)->Arg(100000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
