// The keyed layer against bare SQLite on a player file: Get Equal, Get Last, insert, update
// and the best-list walk (Get Last, then nine key-only Get Previous, current position and read
// at position), each beside the same work as one prepared statement on an equivalent table.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <string>

#include "records/QuizFiles.h"

namespace {

// The count includes the entry found by Get Last, so the walk loops start at 1 and take nine
// further steps.
constexpr int WALK_LENGTH = 10;

// Totals repeat (about ten players share each), so the walk passes duplicates.
int32_t totalOf(int n) {
    // The divisor is n / 10 + 2, so it is at least 2 even for player 0. For n = 100 the product
    // 791900 modulo 12 gives total 8.
    return (n * 7919) % (1 + n / 10 + 1);
}

std::string userIdOf(int n) {
    return "player" + std::to_string(n);
}

// Both sides store this same record. It is zeroed first so that unused bytes are equal too, and
// snprintf cuts an id that would not fit its field.
PlayerRecord playerOf(int n) {
    PlayerRecord player;
    std::memset(&player, 0, sizeof player);
    std::snprintf(player.userId, sizeof player.userId, "%s", userIdOf(n).c_str());
    player.total = totalOf(n);
    return player;
}

std::string folderFor(const char* kind, int records) {
    const auto dir =
        std::filesystem::temp_directory_path() /
        ("keyed-bench-" + std::to_string(::getpid()) + "-" + kind + "-" + std::to_string(records));
    // Clears whatever an earlier run under the same process id left, so creation starts from an
    // empty folder. The kind in the name keeps the two sides apart.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir.string();
}

// Serves as the layer's failure handler and is called directly when creation fails. Aborting keeps
// a failed operation from being timed as if it had worked.
void failed(const char* operation, int16_t status, const char* fileName) {
    std::fprintf(stderr, "bench: %s status %d on %s\n", operation, status, fileName);
    std::abort();
}

// --- The layer -------------------------------------------------------------------------------

struct LayerFile {
    // The handler is installed before the file is created and opened, so it is in place for the
    // setup inserts as well. The benchmarks build this object ahead of their timed loop, so
    // filling the file is not measured.
    explicit LayerFile(int records) : dir(folderFor("layer", records)), count(records) {
        keyed::setFailureHandler(failed);
        std::string cause;
        const std::string path = dir + "/" + PLAYER_FILE_NAME;
        if (!createPlayerFile(path, cause)) failed("CREATE", 0, cause.c_str());
        file = keyed::open(path.c_str(), PLAYER_RECORD_LENGTH);
        for (int n = 0; n < records; ++n) {
            const PlayerRecord player = playerOf(n);
            // The call names no file, and neither do obtain and update in the benchmarks, so each
            // benchmark keeps just one LayerFile open.
            keyed::insert(&player);
        }
    }
    ~LayerFile() {
        // The file is closed before its folder is deleted.
        keyed::close(file);
        std::filesystem::remove_all(dir);
    }
    std::string dir;
    int count;
    keyed::KeyedFile file = nullptr;
};

void layerGetEqual(benchmark::State& state) {
    LayerFile players(static_cast<int>(state.range(0)));
    PlayerRecord record;
    int n = 0;
    for (auto _ : state) {
        // The ids cycle through 0 to count - 1, so each look-up asks for a player the constructor
        // inserted. Building the key is part of the measured time, as it is in bareGetEqual.
        const PlayerRecord key = playerOf(n++ % players.count);
        benchmark::DoNotOptimize(keyed::obtain(&record, key.userId, PLAYER_KEY_USER_ID, GET_EQUAL));
    }
}

void layerGetLast(benchmark::State& state) {
    LayerFile players(static_cast<int>(state.range(0)));
    PlayerRecord record;
    for (auto _ : state)
        benchmark::DoNotOptimize(keyed::obtain(&record, nullptr, PLAYER_KEY_TOTAL, GET_LAST));
}

void layerInsert(benchmark::State& state) {
    LayerFile players(static_cast<int>(state.range(0)));
    // The constructor used ids 0 to count - 1, so counting on from here gives each insert a new
    // user id. The file grows while the benchmark runs.
    int n = players.count;
    for (auto _ : state) {
        const PlayerRecord player = playerOf(n++);
        benchmark::DoNotOptimize(keyed::insert(&player));
    }
}

void layerUpdate(benchmark::State& state) {
    LayerFile players(static_cast<int>(state.range(0)));
    PlayerRecord record;
    const PlayerRecord key = playerOf(players.count / 2);
    // update is handed only the record, without key or position, so this read must come first to
    // select the player that the loop rewrites.
    keyed::obtain(&record, key.userId, PLAYER_KEY_USER_ID, GET_EQUAL);
    int32_t total = 0;
    for (auto _ : state) {
        // The total runs 1, 2, up to 999, then 0, so it differs from the one before and each
        // update has a changed key value to store.
        record.total = ++total % 1000;
        benchmark::DoNotOptimize(keyed::update(&record));
    }
}

void layerWalk(benchmark::State& state) {
    LayerFile players(static_cast<int>(state.range(0)));
    PlayerRecord record;
    for (auto _ : state) {
        keyed::obtain(&record, nullptr, PLAYER_KEY_TOTAL, GET_LAST);
        // The walk ends early when no previous entry exists. The query moves by key only, so the
        // record itself is then fetched through the position it stopped at.
        for (int i = 1; i < WALK_LENGTH && keyed::query(GET_PREVIOUS_KEY_ONLY); ++i)
            keyed::getAtPosition(&record, keyed::currentPosition(), PLAYER_KEY_TOTAL);
        benchmark::DoNotOptimize(record);
    }
}

// --- Bare SQLite ----------------------------------------------------------------------------

struct BareFile {
    explicit BareFile(int records) : dir(folderFor("bare", records)), count(records) {
        sqlite3_open((dir + "/players.db").c_str(), &db);
        // The closing BEGIN stays open until the COMMIT after the fill, so setup is one
        // transaction. Later statements run outside it and commit one by one. The index on total
        // also holds position, which fixes the order among equal totals.
        sqlite3_exec(db,
                     "PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL;"
                     "CREATE TABLE players (position INTEGER PRIMARY KEY, data BLOB NOT NULL,"
                     " user_id BLOB NOT NULL, total INTEGER NOT NULL);"
                     "CREATE UNIQUE INDEX by_user ON players (user_id);"
                     "CREATE INDEX by_total ON players (total, position); BEGIN",
                     nullptr, nullptr, nullptr);
        // Prepared after the table exists, because SQLite resolves table names while compiling.
        // The statement lives as long as the object and serves both the fill and bareInsert.
        insert = prepare("INSERT INTO players (data, user_id, total) VALUES (?1, ?2, ?3)");
        for (int n = 0; n < records; ++n) add(n);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
    ~BareFile() {
        // Statements are finalized ahead of the connection; sqlite3_close_v2 would otherwise keep
        // it alive until the last one is gone. Benchmarks finalize the statements they prepared
        // before this destructor runs.
        sqlite3_finalize(insert);
        sqlite3_close_v2(db);
        std::filesystem::remove_all(dir);
    }
    // The caller owns the returned statement and must finalize it. The length -1 makes SQLite read
    // the text up to its terminator.
    sqlite3_stmt* prepare(const char* sql) {
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
        return statement;
    }
    int add(int n) {
        const PlayerRecord player = playerOf(n);
        // Ids are stored in upper case, "player7" as "PLAYER7", and blobs compare byte by byte, so
        // a look-up must fold its key the same way. The cast to unsigned char matters because
        // toupper is undefined for negative values.
        std::string folded = player.userId;
        for (char& c : folded) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        // SQLITE_TRANSIENT makes SQLite copy the bytes. Bindings survive the reset below, while
        // `player` and `folded` end with this call.
        sqlite3_bind_blob(insert, 1, &player, sizeof player, SQLITE_TRANSIENT);
        sqlite3_bind_blob(insert, 2, folded.data(), static_cast<int>(folded.size()),
                          SQLITE_TRANSIENT);
        sqlite3_bind_int64(insert, 3, player.total);
        const int rc = sqlite3_step(insert);
        // The result code is kept first, then the statement is reset so that the next call can
        // bind to it again.
        sqlite3_reset(insert);
        return rc;
    }
    std::string dir;
    int count;
    sqlite3* db = nullptr;
    sqlite3_stmt* insert = nullptr;
};

// Steps a statement once, copying column `dataColumn` (if >= 0) into `record`.
bool stepOnce(sqlite3_stmt* statement, void* record, int dataColumn) {
    const bool row = sqlite3_step(statement) == SQLITE_ROW;
    // The copy must come before the reset, which invalidates the column's memory. A statement that
    // yields no row, such as an UPDATE, leaves `record` untouched and returns false.
    if (row && dataColumn >= 0)
        std::memcpy(record, sqlite3_column_blob(statement, dataColumn), PLAYER_RECORD_LENGTH);
    sqlite3_reset(statement);
    return row;
}

void bareGetEqual(benchmark::State& state) {
    BareFile players(static_cast<int>(state.range(0)));
    sqlite3_stmt* find = players.prepare("SELECT position, data FROM players WHERE user_id = ?1");
    PlayerRecord record;
    int n = 0;
    for (auto _ : state) {
        std::string folded = userIdOf(n++ % players.count);
        for (char& c : folded) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        // SQLITE_STATIC avoids a copy: `folded` lives until stepOnce has finished, and the next
        // pass binds a new pointer before stepping again.
        sqlite3_bind_blob(find, 1, folded.data(), static_cast<int>(folded.size()), SQLITE_STATIC);
        benchmark::DoNotOptimize(stepOnce(find, &record, 1));
    }
    sqlite3_finalize(find);
}

void bareGetLast(benchmark::State& state) {
    BareFile players(static_cast<int>(state.range(0)));
    // The order matches the (total, position) index read backwards, so SQLite can take the last
    // entry without sorting the table.
    sqlite3_stmt* last = players.prepare(
        "SELECT position, data FROM players ORDER BY total DESC, position DESC LIMIT 1");
    PlayerRecord record;
    for (auto _ : state) benchmark::DoNotOptimize(stepOnce(last, &record, 1));
    sqlite3_finalize(last);
}

void bareInsert(benchmark::State& state) {
    BareFile players(static_cast<int>(state.range(0)));
    // Starts at the first unused number, as layerInsert does, so both sides insert the same
    // players and the unique index accepts them.
    int n = players.count;
    for (auto _ : state) benchmark::DoNotOptimize(players.add(n++));
}

void bareUpdate(benchmark::State& state) {
    BareFile players(static_cast<int>(state.range(0)));
    sqlite3_stmt* update = players.prepare(
        "UPDATE players SET data = ?1, user_id = ?2, total = ?3 WHERE position = ?4");
    PlayerRecord record = playerOf(players.count / 2);
    // Built directly in the folded form that add() stores, so the update leaves the user id as it
    // was.
    const std::string folded = "PLAYER" + std::to_string(players.count / 2);
    int32_t total = 0;
    for (auto _ : state) {
        record.total = ++total % 1000;
        sqlite3_bind_blob(update, 1, &record, sizeof record, SQLITE_STATIC);
        sqlite3_bind_blob(update, 2, folded.data(), static_cast<int>(folded.size()), SQLITE_STATIC);
        sqlite3_bind_int64(update, 3, record.total);
        // SQLite numbers the rows of the empty table from 1, so player n sits at position n + 1:
        // with 100,000 players, player 50000 is at 50001.
        sqlite3_bind_int64(update, 4, players.count / 2 + 1);
        benchmark::DoNotOptimize(stepOnce(update, nullptr, -1));
    }
    sqlite3_finalize(update);
}

// The same walk: the highest (total, position), then nine times the next lower entry by key
// only and a read of its record by position.
void bareWalk(benchmark::State& state) {
    BareFile players(static_cast<int>(state.range(0)));
    sqlite3_stmt* last = players.prepare(
        "SELECT position, total, data FROM players ORDER BY total DESC, position DESC LIMIT 1");
    // The next lower entry takes two statements: `same` looks for a lower position within the
    // current total, and `lower` moves to the next total down. With entries (8, 5), (8, 3) and (7,
    // 9), the walk goes from 5 to 3 by `same`, then finds nothing there and reaches 9 by `lower`.
    sqlite3_stmt* same = players.prepare(
        "SELECT position FROM players WHERE total = ?1 AND position < ?2 ORDER BY position DESC "
        "LIMIT 1");
    sqlite3_stmt* lower = players.prepare(
        "SELECT position, total FROM players WHERE total < ?1 ORDER BY total DESC, position DESC "
        "LIMIT 1");
    sqlite3_stmt* read = players.prepare("SELECT data FROM players WHERE position = ?1");
    PlayerRecord record;
    for (auto _ : state) {
        sqlite3_step(last);
        int64_t position = sqlite3_column_int64(last, 0), total = sqlite3_column_int64(last, 1);
        std::memcpy(&record, sqlite3_column_blob(last, 2), sizeof record);
        sqlite3_reset(last);
        for (int i = 1; i < WALK_LENGTH; ++i) {
            sqlite3_bind_int64(same, 1, total);
            sqlite3_bind_int64(same, 2, position);
            if (sqlite3_step(same) == SQLITE_ROW) {
                position = sqlite3_column_int64(same, 0);
            } else {
                sqlite3_bind_int64(lower, 1, total);
                if (sqlite3_step(lower) != SQLITE_ROW) {
                    // Both statements have been stepped, and SQLite refuses to bind to a statement
                    // that was not reset, so they are reset before leaving the loop for the next
                    // pass to use them.
                    sqlite3_reset(lower);
                    sqlite3_reset(same);
                    break;
                }
                position = sqlite3_column_int64(lower, 0);
                total = sqlite3_column_int64(lower, 1);
                sqlite3_reset(lower);
            }
            sqlite3_reset(same);
            // Fetching the record by position in a separate statement mirrors getAtPosition in
            // layerWalk.
            sqlite3_bind_int64(read, 1, position);
            stepOnce(read, &record, 0);
        }
        benchmark::DoNotOptimize(record);
    }
    // Runs before `players` is destroyed, so its connection closes with none of these statements
    // left.
    for (sqlite3_stmt* statement : {last, same, lower, read}) sqlite3_finalize(statement);
}

constexpr int LARGE = 100000;

// Each layer benchmark is followed by its bare counterpart at the same size, so the two results
// stand together. Google Benchmark may call a function several times to settle the iteration
// count, and each call builds a fresh file.
BENCHMARK(layerGetEqual)->Arg(LARGE);
BENCHMARK(bareGetEqual)->Arg(LARGE);
BENCHMARK(layerGetLast)->Arg(LARGE);
BENCHMARK(bareGetLast)->Arg(LARGE);
BENCHMARK(layerInsert)->Arg(LARGE);
BENCHMARK(bareInsert)->Arg(LARGE);
BENCHMARK(layerUpdate)->Arg(LARGE);
BENCHMARK(bareUpdate)->Arg(LARGE);
BENCHMARK(layerWalk)->Arg(100)->Arg(LARGE);
BENCHMARK(bareWalk)->Arg(100)->Arg(LARGE);

}  // namespace

BENCHMARK_MAIN();
