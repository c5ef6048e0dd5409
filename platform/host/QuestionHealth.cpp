// The question-health file on SQLite: a table of outcome rows in WAL mode, so that a killed
// writer loses only the transaction it had not committed and readers never wait for writers;
// synchronous FULL, so that a committed batch survives a power loss too (its sync costs the
// writer's thread, never the board's).
#include "platform/host/QuestionHealth.h"

#include <sqlite3.h>

#include "platform/host/SqliteStatement.h"

namespace health {

// Keeps asked questions' outcomes in one SQLite table and answers queries over it. Opening checks
// the format number first, then runs the schema, adds a column that older tables lack and stamps
// the number. The handle it returns serves appending, which writes a batch inside a transaction,
// and the three reading methods, which add rows to the caller's vector without clearing it. They
// share the connection's last error: a failing step is turned into `cause` before another call on
// the connection can replace it. The caller ends with closeHealthFile.
struct HealthFile {
    sqlite3* db = nullptr;
};

namespace {

using host::detail::Statement;

// Runs at each open: `synchronous` holds for the connection alone and must be set anew, while IF
// NOT EXISTS leaves present tables and indexes as they are. For that reason a column added here
// does not reach an older table; addPlayersColumn does that.
constexpr const char* SCHEMA =
    "PRAGMA journal_mode=WAL;"
    "PRAGMA synchronous=FULL;"
    "CREATE TABLE IF NOT EXISTS outcomes("
    " id INTEGER PRIMARY KEY,"
    " room INTEGER NOT NULL, number INTEGER NOT NULL,"
    " putTime INTEGER NOT NULL, endTime INTEGER NOT NULL,"
    " hintsShown INTEGER NOT NULL,"
    " ending TEXT NOT NULL CHECK(ending IN ('solved','given-away','forced','left-open')),"
    " solver TEXT, points INTEGER NOT NULL DEFAULT 0, players INTEGER NOT NULL DEFAULT 1);"
    "CREATE INDEX IF NOT EXISTS outcomesByRoom ON outcomes(room, id);"
    "CREATE INDEX IF NOT EXISTS outcomesByEnd ON outcomes(endTime);";

struct EndingName {
    Ending ending;
    const char* name;
};
// These names must agree with the CHECK list in SCHEMA and with the literals in the queries below.
// A table already made keeps its old CHECK, so a new ending would need more than a new entry here.
constexpr EndingName ENDING_NAMES[] = {{Ending::Solved, "solved"},
                                       {Ending::GivenAway, "given-away"},
                                       {Ending::Forced, "forced"},
                                       {Ending::LeftOpen, "left-open"}};

// Reads the connection's latest error, so call it before a ROLLBACK or close. The constant false
// lets callers fail in one return statement.
bool failed(HealthFile* file, const char* doing, std::string& cause) {
    cause = std::string("question-health file: ") + doing + ": " + sqlite3_errmsg(file->db);
    return false;
}

std::string columnText(sqlite3_stmt* statement, int column) {
    // SQLite gives a null pointer for NULL, and its text lasts only until the next step, hence the
    // copy.
    const unsigned char* text = sqlite3_column_text(statement, column);
    return text ? reinterpret_cast<const char*>(text) : "";
}

// A file made before rows counted the players of the room gets the column, its old rows
// counted as asked of somebody.
bool addPlayersColumn(HealthFile* file) {
    sqlite3_stmt* probe = nullptr;
    // Preparing fails when the column does not exist, so the statement is never stepped. Its null
    // handle is then harmless to finalize.
    const bool present = sqlite3_prepare_v2(file->db, "SELECT players FROM outcomes LIMIT 0", -1,
                                            &probe, nullptr) == SQLITE_OK;
    sqlite3_finalize(probe);
    return present || sqlite3_exec(file->db,
                                   "ALTER TABLE outcomes ADD COLUMN players INTEGER NOT NULL "
                                   "DEFAULT 1",
                                   nullptr, nullptr, nullptr) == SQLITE_OK;
}

// The file's format number (user_version); 0 when it cannot be read.
int formatOf(HealthFile* file) {
    Statement query(file->db, "PRAGMA user_version");
    return query.ok() && sqlite3_step(query.get()) == SQLITE_ROW
               ? sqlite3_column_int(query.get(), 0)
               : 0;
}

// False, with the reason in `cause`, when the file's format number is above the one this
// program writes: a later version of the program made it.
bool knownFormat(int format, const std::string& path, std::string& cause) {
    // With HEALTH_FILE_FORMAT at 1, formats 0 and 1 pass and 2 is refused.
    if (format <= HEALTH_FILE_FORMAT) return true;
    cause = "question-health file " + path + ": made by a newer version of the program (format " +
            std::to_string(format) + "; this one reads formats up to " +
            std::to_string(HEALTH_FILE_FORMAT) + ")";
    return false;
}

}  // namespace

const char* endingName(int16_t ending) {
    for (const EndingName& entry : ENDING_NAMES)
        if (static_cast<int16_t>(entry.ending) == ending) return entry.name;
    return nullptr;
}

HealthFile* openHealthFile(const std::string& path, std::string& cause) {
    auto* file = new HealthFile;
    // The schema runs only once the file's format is known to be one this program reads.
    const bool opened = host::detail::openBoardFile(path, true, "", file->db) == SQLITE_OK;
    const int format = opened ? formatOf(file) : 0;
    // knownFormat has already filled `cause`, so failed() is not called here, where it would
    // overwrite the reason.
    if (opened && !knownFormat(format, path, cause)) {
        closeHealthFile(file);
        return nullptr;
    }
    // A file made before the format number was kept, or just now, is brought up to it.
    const std::string stamp = "PRAGMA user_version=" + std::to_string(HEALTH_FILE_FORMAT);
    // The stamp comes last: if the schema or the column fails, the old number stays and the next
    // open tries again.
    if (!opened || sqlite3_exec(file->db, SCHEMA, nullptr, nullptr, nullptr) != SQLITE_OK ||
        !addPlayersColumn(file) ||
        (format < HEALTH_FILE_FORMAT &&
         sqlite3_exec(file->db, stamp.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)) {
        failed(file, ("cannot open " + path).c_str(), cause);
        closeHealthFile(file);
        return nullptr;
    }
    return file;
}

// Opens without SQLITE_OPEN_CREATE, so that asking about a missing file does not make one. The
// HealthFile is on the stack, so only its connection is closed; closeHealthFile would delete it.
bool readableFormat(const std::string& path, std::string& cause) {
    HealthFile file;
    if (sqlite3_open_v2(path.c_str(), &file.db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        // SQLite usually hands back a handle even when opening fails, and it must still be closed.
        sqlite3_close(file.db);
        return true;
    }
    const bool known = knownFormat(formatOf(&file), path, cause);
    sqlite3_close(file.db);
    return known;
}

void closeHealthFile(HealthFile* file) {
    if (file == nullptr) return;
    sqlite3_close(file->db);
    delete file;
}

bool appendOutcomes(HealthFile* file, const std::vector<OutcomeRow>& rows, std::string& cause) {
    if (rows.empty()) return true;
    // IMMEDIATE takes the write lock at once, so any wait for another writer comes before the
    // first insert.
    if (sqlite3_exec(file->db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK)
        return failed(file, "begin", cause);
    Statement insert(file->db,
                     "INSERT INTO outcomes(room, number, putTime, endTime, hintsShown, ending, "
                     "solver, points, players) VALUES(?,?,?,?,?,?,?,?,?)");
    bool ok = insert.ok();
    for (const OutcomeRow& row : rows) {
        if (!ok) break;
        const char* ending = endingName(row.ending);
        sqlite3_stmt* s = insert.get();
        sqlite3_bind_int(s, 1, row.room);
        sqlite3_bind_int(s, 2, row.number);
        sqlite3_bind_int64(s, 3, row.putTime);
        sqlite3_bind_int64(s, 4, row.endTime);
        sqlite3_bind_int(s, 5, row.hintsShown);
        // An ending without a name is bound as "?", which the CHECK refuses. With endings 1, 1, 0
        // the third insert fails and the rollback drops the first two as well.
        sqlite3_bind_text(s, 6, ending ? ending : "?", -1, SQLITE_TRANSIENT);
        if (row.solver.empty())
            sqlite3_bind_null(s, 7);
        else
            sqlite3_bind_text(s, 7, row.solver.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(s, 8, row.points);
        sqlite3_bind_int(s, 9, row.players);
        ok = sqlite3_step(s) == SQLITE_DONE;
        // A statement must be reset before its parameters can be bound again. After a failed step
        // the reset keeps that step's error for failed() to read.
        sqlite3_reset(s);
    }
    if (!ok) {
        failed(file, "append", cause);
        sqlite3_exec(file->db, "ROLLBACK", nullptr, nullptr, nullptr);
        return false;
    }
    if (sqlite3_exec(file->db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
        failed(file, "commit", cause);
        // A COMMIT refused as busy leaves the transaction open, and the next BEGIN on this
        // connection would then fail.
        sqlite3_exec(file->db, "ROLLBACK", nullptr, nullptr, nullptr);
        return false;
    }
    return true;
}

// Newest means last appended, by id and not by time. Left-open rows count too, and a number asked
// twice appears twice.
bool recentNumbers(HealthFile* file, int room, int limit, std::vector<int16_t>& numbers,
                   std::string& cause) {
    Statement query(file->db,
                    "SELECT number FROM outcomes WHERE room = ? ORDER BY id DESC LIMIT ?");
    if (!query.ok()) return failed(file, "read", cause);
    sqlite3_bind_int(query.get(), 1, room);
    sqlite3_bind_int(query.get(), 2, limit);
    int step;
    while ((step = sqlite3_step(query.get())) == SQLITE_ROW)
        numbers.push_back(static_cast<int16_t>(sqlite3_column_int(query.get(), 0)));
    return step == SQLITE_DONE || failed(file, "read", cause);
}

bool questionFigures(HealthFile* file, int room, std::vector<QuestionFigures>& figures,
                     std::string& cause) {
    // Comparisons yield 0 or 1, so sum() counts matches. CASE without ELSE gives NULL, which avg()
    // skips: solved after 0 hints, solved after 2, given away and forced make 4 asked, 2 solved, 1
    // without hint, mean 1.0. With none solved the mean is NULL, read as 0.0.
    Statement query(file->db,
                    "SELECT room, number, count(*),"
                    " sum(ending = 'solved'), sum(ending = 'solved' AND hintsShown = 0),"
                    " sum(ending = 'given-away'), sum(ending = 'forced'),"
                    " avg(CASE WHEN ending = 'solved' THEN hintsShown END)"
                    " FROM outcomes WHERE ending <> 'left-open' AND players > 0"
                    " AND (?1 < 0 OR room = ?1)"
                    " GROUP BY room, number ORDER BY room, number");
    if (!query.ok()) return failed(file, "read", cause);
    sqlite3_bind_int(query.get(), 1, room);
    int step;
    while ((step = sqlite3_step(query.get())) == SQLITE_ROW) {
        sqlite3_stmt* s = query.get();
        // Filled by position: the SELECT's column order must follow the fields of QuestionFigures.
        figures.push_back({sqlite3_column_int(s, 0), sqlite3_column_int(s, 1),
                           sqlite3_column_int64(s, 2), sqlite3_column_int64(s, 3),
                           sqlite3_column_int64(s, 4), sqlite3_column_int64(s, 5),
                           sqlite3_column_int64(s, 6), sqlite3_column_double(s, 7)});
    }
    return step == SQLITE_DONE || failed(file, "read", cause);
}

bool bestOfPeriod(HealthFile* file, int64_t since, int limit, std::vector<PeriodScore>& best,
                  std::string& cause) {
    // On equal points, 10 from two answers ranks above 10 from one. Solved rows stored without a
    // solver are left out.
    Statement query(file->db,
                    "SELECT solver, sum(points) AS total, count(*) AS answers FROM outcomes"
                    " WHERE ending = 'solved' AND solver IS NOT NULL AND endTime >= ?"
                    " GROUP BY solver ORDER BY total DESC, answers DESC, solver LIMIT ?");
    if (!query.ok()) return failed(file, "read", cause);
    sqlite3_bind_int64(query.get(), 1, since);
    sqlite3_bind_int(query.get(), 2, limit);
    int step;
    while ((step = sqlite3_step(query.get())) == SQLITE_ROW)
        best.push_back({columnText(query.get(), 0), sqlite3_column_int64(query.get(), 1),
                        sqlite3_column_int64(query.get(), 2)});
    return step == SQLITE_DONE || failed(file, "read", cause);
}

}  // namespace health
