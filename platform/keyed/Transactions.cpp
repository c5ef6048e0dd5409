// Transactions: several writes to one file made durable together, or not at all. A transaction
// is SQLite's own on the file's connection, begun IMMEDIATE so that the write lock is taken at
// the start (waiting for another process's write as a single write does) and no other writer
// can change the file while it is open. Its end syncs the WAL before it returns, so what it
// stored survives a power loss as soon as the caller hears of it.
#include "platform/keyed/KeyedFileInternal.h"

namespace keyed {
namespace {

// Runs a transaction statement on the current file; 0 after reporting a failure.
int16_t runOnCurrent(const char* operation, const char* sql, bool wantOpen) {
    KeyedFileHandle* file = currentFile();
    if (!file) return fail(operation, STATUS_FILE_NOT_OPEN, "(no current file)");
    if ((sqlite3_get_autocommit(file->db) == 0) != wantOpen)
        return fail(operation, STATUS_INVALID_OPERATION, file->fileName.c_str());
    const int rc = sqlite3_exec(file->db, sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        const std::string cause = systemFailureCause(file->db, rc);
        if (sqlite3_get_autocommit(file->db) == 0)
            sqlite3_exec(file->db, "ROLLBACK", nullptr, nullptr, nullptr);
        return fail(operation, statusOfSystemFailure(file->db, rc), file->fileName.c_str(),
                    cause.c_str());
    }
    setStatus(STATUS_OK);
    return 1;
}

}  // namespace

int16_t beginTransaction() {
    return runOnCurrent("BEGIN", "BEGIN IMMEDIATE", false);
}

int16_t endTransaction() {
    if (!runOnCurrent("END", "COMMIT", true)) return 0;
    std::string cause;
    if (syncCommits(cause)) return 1;
    return fail("END", STATUS_IO_ERROR, currentFile()->fileName.c_str(), cause.c_str());
}

void abortTransaction() {
    KeyedFileHandle* file = currentFile();
    if (file != nullptr && sqlite3_get_autocommit(file->db) == 0)
        sqlite3_exec(file->db, "ROLLBACK", nullptr, nullptr, nullptr);
    setStatus(STATUS_OK);
}

}  // namespace keyed
