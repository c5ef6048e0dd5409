// Opening and closing keyed files, and the prepared statements of a handle: the write
// statements are made by open, the navigation statements on their first use; close finalises
// them all, once the file's commits are synced.
#include "platform/keyed/KeyedFileInternal.h"
#include "platform/keyed/Statements.h"

namespace keyed {
namespace {

// The WHERE and ORDER BY of each step, with K standing for the key's column. ?1 is a key
// value, ?2 a position.
struct StepSql {
    const char* where;
    const char* order;
};
constexpr StepSql STEP_SQL[STEP_COUNT] = {
    {"K = ?1", "position"},                         // Equal
    {"1", "K, position"},                           // First
    {"1", "K DESC, position DESC"},                 // Last
    {"K = ?1 AND position > ?2", "position"},       // NextSame
    {"K > ?1", "K, position"},                      // NextBeyond
    {"K = ?1 AND position < ?2", "position DESC"},  // PreviousSame
    {"K < ?1", "K DESC, position DESC"},            // PreviousBeyond
    {"position = ?2", "position"},                  // AtPosition
};

std::string withColumn(const char* text, const std::string& column) {
    std::string out;
    for (const char* p = text; *p; ++p) {
        if (*p == 'K')
            out += column;
        else
            out += *p;
    }
    return out;
}

std::string stepSql(std::size_t keyNumber, Step step, bool keyOnly) {
    const std::string column = keyColumn(keyNumber);
    const StepSql& sql = STEP_SQL[static_cast<std::size_t>(step)];
    return "SELECT position, " + column + (keyOnly ? "" : ", data") + " FROM records WHERE " +
           withColumn(sql.where, column) + " ORDER BY " + withColumn(sql.order, column) +
           " LIMIT 1";
}

std::string insertSql(std::size_t keyCount) {
    std::string columns = "data", values = "?1";
    for (std::size_t n = 0; n < keyCount; ++n) {
        columns += ", " + keyColumn(n);
        values += ", ?" + std::to_string(n + 2);
    }
    return "INSERT INTO records (" + columns + ") VALUES (" + values + ")";
}

std::string updateSql(std::size_t keyCount) {
    std::string sets = "data = ?1";
    for (std::size_t n = 0; n < keyCount; ++n)
        sets += ", " + keyColumn(n) + " = ?" + std::to_string(n + 2);
    return "UPDATE records SET " + sets + " WHERE position = ?" + std::to_string(keyCount + 2);
}

bool prepare(sqlite3* db, const std::string& sql, sqlite3_stmt*& statement) {
    return sqlite3_prepare_v3(db, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &statement,
                              nullptr) == SQLITE_OK;
}

void finalizeAll(KeyedFileHandle* file) {
    for (auto& key : file->steps)
        for (auto& step : key)
            for (sqlite3_stmt* statement : step) sqlite3_finalize(statement);
    sqlite3_finalize(file->insertStatement);
    sqlite3_finalize(file->updateStatement);
    sqlite3_value_free(file->pathValue);
}

// Sets up a connection for records: WAL with synchronous=NORMAL. Each committed write is in
// the WAL before the call returns, so killing the process loses nothing; the process's syncer,
// a transaction's end or the close sync the WAL, so that a power failure loses nothing either
// (SQLite itself syncs it only at a checkpoint).
bool configure(sqlite3* db) {
    if (sqlite3_exec(db, "PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL", nullptr, nullptr,
                     nullptr) != SQLITE_OK)
        return false;
    noteCommitsOf(db);
    return true;
}

}  // namespace

sqlite3_stmt* stepStatement(KeyedFileHandle* file, std::size_t keyNumber, Step step, bool keyOnly) {
    sqlite3_stmt*& statement =
        file->steps[keyNumber][static_cast<std::size_t>(step)][keyOnly ? 1 : 0];
    if (!statement && !prepare(file->db, stepSql(keyNumber, step, keyOnly), statement))
        statement = nullptr;
    return statement;
}

KeyedFile open(const char* fileName, int16_t recordLength) {
    std::string cause;
    int16_t openStatus = STATUS_OK;
    sqlite3* db = openDatabase(fileName, SQLITE_OPEN_READWRITE, openStatus, cause);
    if (!db) {
        if (openStatus == STATUS_FILE_NOT_FOUND) {
            setStatus(STATUS_FILE_NOT_FOUND);
            return nullptr;
        }
        fail("OPEN", openStatus, fileName, cause.c_str());
        return nullptr;
    }
    FileDescription description{};
    auto* file = new KeyedFileHandle;
    file->db = db;
    file->fileName = fileName;
    int16_t failure = STATUS_OK;
    std::string failureCause;  // said only for failures the system causes
    if (!readDescription(db, description, cause)) {
        // A file that cannot be read for want of space or rights is no damaged file.
        const int rc = sqlite3_extended_errcode(db);
        failure = isSystemFailure(rc) ? statusOfSystemFailure(db, rc) : STATUS_NOT_A_KEYED_FILE;
        if (isSystemFailure(rc)) failureCause = openFailureCause(db, rc, fileName);
    } else if (description.recordLength != recordLength) {
        failure = STATUS_BAD_RECORD_LENGTH;
    } else if (!configure(db)) {
        const int rc = sqlite3_extended_errcode(db);
        failure = statusOfSystemFailure(db, rc);
        failureCause = openFailureCause(db, rc, fileName);
    }
    if (failure == STATUS_OK) {
        file->recordLength = recordLength;
        file->keys = description.keys;
        file->steps.assign(file->keys.size(), KeyStatements{});
        if (!prepare(db, insertSql(file->keys.size()), file->insertStatement) ||
            !prepare(db, updateSql(file->keys.size()), file->updateStatement))
            failure = STATUS_NOT_A_KEYED_FILE;
    }
    if (failure != STATUS_OK) {
        finalizeAll(file);
        sqlite3_close(db);
        delete file;
        fail("OPEN", failure, fileName, failureCause.c_str());
        return nullptr;
    }
    setStatus(STATUS_OK);
    select(file);
    return file;
}

// A file's commits are synced before it closes, so that a tool that closes its files before it
// reports success has reported nothing a power loss could take.
void close(KeyedFile file) {
    if (!file) return;
    std::string syncFailure;
    const bool synced = syncCommits(syncFailure);
    dropSelections(file);
    finalizeAll(file);
    const bool closed = sqlite3_close(file->db) == SQLITE_OK;
    const std::string fileName = file->fileName;
    delete file;
    if (!closed || !synced) {
        fail("CLOSE", STATUS_IO_ERROR, fileName.c_str(), syncFailure.c_str());
        return;
    }
    setStatus(STATUS_OK);
}

}  // namespace keyed
