// The alternates file on SQLite in WAL mode (readers never wait for a writer): one row per
// alternate answer, its texts stored as the board's bytes (BLOBs, since CP437 is no UTF-8).
#include "platform/host/QuestionAlternates.h"

#include <sqlite3.h>

#include "platform/host/SqliteStatement.h"

namespace alternates {

// Keeps alternate answers per room and question number in one SQLite table and reads them back for
// one question or a whole room. openAlternatesFile gives the handle that the other functions take,
// and closeAlternatesFile ends its life. Storing and dropping run inside inTransaction, so a call
// changes all of its questions or none; both clear a question's rows through deleteQuestion.
// Failures come back as false, or null from opening, with the text taken from the connection's
// latest SQLite error.
struct AlternatesFile {
    sqlite3* db = nullptr;
};

namespace {

using host::detail::Statement;

// IF NOT EXISTS lets this run on a file that already has the table. The primary key allows one
// alternate per position and also serves the lookups by room and number.
constexpr const char* SCHEMA =
    "PRAGMA journal_mode=WAL;"
    "CREATE TABLE IF NOT EXISTS alternates("
    " room INTEGER NOT NULL, number INTEGER NOT NULL, position INTEGER NOT NULL,"
    " question BLOB NOT NULL, answer BLOB NOT NULL, alternate BLOB NOT NULL,"
    " PRIMARY KEY(room, number, position));";

bool failed(AlternatesFile* file, const char* doing, std::string& cause) {
    cause = std::string("alternates file: ") + doing + ": " + sqlite3_errmsg(file->db);
    return false;
}

// Stored and searched texts must both be bound this way, because SQLite never finds a BLOB equal
// to a TEXT value. SQLITE_TRANSIENT makes SQLite copy the bytes, so the view need not outlive the
// call.
void bindText(sqlite3_stmt* statement, int column, std::string_view text) {
    sqlite3_bind_blob(statement, column, text.data(), static_cast<int>(text.size()),
                      SQLITE_TRANSIENT);
}

std::string columnText(sqlite3_stmt* statement, int column) {
    const void* bytes = sqlite3_column_blob(statement, column);
    const int size = sqlite3_column_bytes(statement, column);
    // SQLite returns a null pointer for a BLOB of length zero, so an empty text arrives here as
    // null.
    return bytes != nullptr ? std::string(static_cast<const char*>(bytes), size) : std::string();
}

bool run(AlternatesFile* file, const char* sql) {
    return sqlite3_exec(file->db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// Succeeds as well when the question has no rows, since the step still ends in SQLITE_DONE. The
// reset makes the statement ready for the next number.
bool deleteQuestion(Statement& remove, int room, int number) {
    sqlite3_bind_int(remove.get(), 1, room);
    sqlite3_bind_int(remove.get(), 2, number);
    const bool done = sqlite3_step(remove.get()) == SQLITE_DONE;
    sqlite3_reset(remove.get());
    return done;
}

// Runs `work` in one write transaction: committed when it gives true, rolled back otherwise.
template <typename Work>
bool inTransaction(AlternatesFile* file, const char* doing, std::string& cause, Work work) {
    // IMMEDIATE takes the write lock now, so a competing writer shows up here, before any work is
    // done.
    if (!run(file, "BEGIN IMMEDIATE")) return failed(file, "begin", cause);
    if (work() && run(file, "COMMIT")) return true;
    // The cause must be read before the ROLLBACK, which would replace the connection's error
    // message with its own result. A failed COMMIT comes this way too.
    failed(file, doing, cause);
    run(file, "ROLLBACK");
    return false;
}

}  // namespace

AlternatesFile* openAlternatesFile(const std::string& path, bool create, std::string& cause) {
    auto* file = new AlternatesFile;
    const int opened = host::detail::openBoardFile(path, create, SCHEMA, file->db);
    // Null with an empty cause tells the caller that the file could not be opened and was not to
    // be created; other failures carry a text.
    if (opened == SQLITE_CANTOPEN && !create) {
        cause.clear();
        closeAlternatesFile(file);
        return nullptr;
    }
    if (opened != SQLITE_OK) {
        // Must precede the close, because the message is read from the connection.
        failed(file, ("cannot open " + path).c_str(), cause);
        closeAlternatesFile(file);
        return nullptr;
    }
    return file;
}

// Accepts null. Statements on the connection must be finalized first, or sqlite3_close refuses to
// close it.
void closeAlternatesFile(AlternatesFile* file) {
    if (file == nullptr) return;
    sqlite3_close(file->db);
    delete file;
}

bool storeAlternates(AlternatesFile* file, int room, const std::vector<QuestionAlternates>& rows,
                     std::string& cause) {
    return rows.empty() || inTransaction(file, "store", cause, [&] {
               Statement remove(file->db, "DELETE FROM alternates WHERE room = ? AND number = ?");
               Statement insert(file->db,
                                "INSERT INTO alternates(room, number, position, question, answer, "
                                "alternate) VALUES(?,?,?,?,?,?)");
               bool ok = remove.ok() && insert.ok();
               for (const QuestionAlternates& row : rows) {
                   // Replaces the question's whole set. If three alternates were stored and two
                   // come now, positions 0 and 1 are written anew and the old position 2 is gone;
                   // without the delete, position 0 would already collide with the primary key. A
                   // row without alternates just clears the question.
                   ok = ok && deleteQuestion(remove, room, row.number);
                   for (std::size_t i = 0; ok && i < row.alternates.size(); ++i) {
                       sqlite3_stmt* s = insert.get();
                       sqlite3_bind_int(s, 1, room);
                       sqlite3_bind_int(s, 2, row.number);
                       sqlite3_bind_int(s, 3, static_cast<int>(i));
                       bindText(s, 4, row.question);
                       bindText(s, 5, row.answer);
                       bindText(s, 6, row.alternates[i]);
                       ok = sqlite3_step(s) == SQLITE_DONE;
                       sqlite3_reset(s);
                   }
               }
               return ok;
           });
}

// Question and answer must match byte for byte, so alternates stored for an earlier wording under
// the same number are not returned. No match is a success with `found` empty.
bool readAlternates(AlternatesFile* file, int room, int number, std::string_view question,
                    std::string_view answer, std::vector<std::string>& found, std::string& cause) {
    found.clear();
    Statement query(file->db,
                    "SELECT alternate FROM alternates WHERE room = ? AND number = ? AND "
                    "question = ? AND answer = ? ORDER BY position");
    if (!query.ok()) return failed(file, "read", cause);
    sqlite3_bind_int(query.get(), 1, room);
    sqlite3_bind_int(query.get(), 2, number);
    bindText(query.get(), 3, question);
    bindText(query.get(), 4, answer);
    int step;
    while ((step = sqlite3_step(query.get())) == SQLITE_ROW)
        found.push_back(columnText(query.get(), 0));
    return step == SQLITE_DONE || failed(file, "read", cause);
}

bool roomAlternates(AlternatesFile* file, int room, std::vector<QuestionAlternates>& rows,
                    std::string& cause) {
    rows.clear();
    Statement query(file->db,
                    "SELECT number, question, answer, alternate FROM alternates WHERE room = ? "
                    "ORDER BY number, position");
    if (!query.ok()) return failed(file, "read", cause);
    sqlite3_bind_int(query.get(), 1, room);
    int step;
    while ((step = sqlite3_step(query.get())) == SQLITE_ROW) {
        const int number = sqlite3_column_int(query.get(), 0);
        // Relies on the ORDER BY: rows of one number arrive together, so a changed number starts a
        // new question. Rows for 4, 4 and 9 give two entries, with two alternates and one.
        // Question and answer come from the first row, as storeAlternates writes the same pair in
        // each.
        if (rows.empty() || rows.back().number != number)
            rows.push_back({number, columnText(query.get(), 1), columnText(query.get(), 2), {}});
        rows.back().alternates.push_back(columnText(query.get(), 3));
    }
    return step == SQLITE_DONE || failed(file, "read", cause);
}

bool dropAlternates(AlternatesFile* file, int room, const std::vector<int>& numbers,
                    std::string& cause) {
    return numbers.empty() || inTransaction(file, "drop", cause, [&] {
               Statement remove(file->db, "DELETE FROM alternates WHERE room = ? AND number = ?");
               bool ok = remove.ok();
               // After the first failure `ok` stays false and skips the remaining numbers, and
               // inTransaction then undoes the deletions already made.
               for (int number : numbers) ok = ok && deleteQuestion(remove, room, number);
               return ok;
           });
}

}  // namespace alternates
