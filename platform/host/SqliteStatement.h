// Internal to libbbshost: the board's small SQLite files (the question-health file, the
// alternate answers) opened alike, and a prepared statement that is finalized when it goes.
#pragma once

#include <sqlite3.h>

#include <string>

namespace host::detail {

// How long a board's small file waits for another writer.
inline constexpr int BUSY_MILLISECONDS = 5000;

// Opens the file at `path` (made when missing if `create`), sets the wait for other writers and
// runs `schema`. SQLITE_OK, or the failing step's code; `db` is set either way and is the
// caller's to close.
inline int openBoardFile(const std::string& path, bool create, const char* schema, sqlite3*& db) {
    const int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0);
    int status = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
    if (status == SQLITE_OK) status = sqlite3_busy_timeout(db, BUSY_MILLISECONDS);
    if (status == SQLITE_OK) status = sqlite3_exec(db, schema, nullptr, nullptr, nullptr);
    return status;
}

class Statement {
public:
    Statement(sqlite3* db, const char* sql) {
        sqlite3_prepare_v2(db, sql, -1, &statement_, nullptr);
    }
    ~Statement() { sqlite3_finalize(statement_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    sqlite3_stmt* get() const { return statement_; }
    bool ok() const { return statement_ != nullptr; }

private:
    sqlite3_stmt* statement_ = nullptr;
};

}  // namespace host::detail
