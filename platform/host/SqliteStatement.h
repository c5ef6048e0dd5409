// Internal to libbbshost: a prepared SQLite statement that is finalized when it goes, for the
// board's small SQLite files (the question-health file, the alternate answers).
#pragma once

#include <sqlite3.h>

namespace host::detail {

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
