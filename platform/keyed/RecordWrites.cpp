// Writing records: insert adds one at a new position, update rewrites the current one. Each is
// a single statement, autocommitted outside a transaction (Transactions.cpp), so it is in the
// file when the call returns (a killed process loses none of it) and noted for the syncer that
// makes it survive a power loss too (Durability.h); a statement that fails (a full disk, an I/O
// error) is rolled back whole and the file stays as it was.
#include "platform/keyed/KeyedFileInternal.h"

namespace keyed {
namespace {

bool isDuplicateKey(int rc) {
    return rc == SQLITE_CONSTRAINT_UNIQUE || rc == SQLITE_CONSTRAINT_PRIMARYKEY;
}

// Binds the record and each key's value from it to ?1, ?2, ...
void bindRecord(KeyedFileHandle* file, sqlite3_stmt* statement, const uint8_t* record) {
    sqlite3_bind_blob(statement, 1, record, file->recordLength, SQLITE_STATIC);
    for (std::size_t n = 0; n < file->keys.size(); ++n)
        bindKeyValue(statement, static_cast<int>(n + 2), file->keys[n],
                     record + file->keys[n].offset);
}

// Steps a bound write statement; 0 after reporting a failure to the handler.
int16_t runWrite(KeyedFileHandle* file, sqlite3_stmt* statement, const char* operation) {
    const int rc = sqlite3_step(statement);
    sqlite3_reset(statement);
    if (rc == SQLITE_DONE) return 1;
    if (isDuplicateKey(rc)) return fail(operation, STATUS_DUPLICATE_KEY, file->fileName.c_str());
    return fail(operation, statusOfSystemFailure(file->db, rc), file->fileName.c_str(),
                systemFailureCause(file->db, rc).c_str());
}

// After a write the current record's key values may have changed; read them again when needed.
void forgetPathValue(KeyedFileHandle* file) {
    sqlite3_value_free(file->pathValue);
    file->pathValue = nullptr;
}

}  // namespace

int16_t insert(const void* record) {
    KeyedFileHandle* file = currentFile();
    if (!file) return fail("INSERT", STATUS_FILE_NOT_OPEN, "(no current file)");
    if (!record) return fail("INSERT", STATUS_INVALID_OPERATION, file->fileName.c_str());
    bindRecord(file, file->insertStatement, static_cast<const uint8_t*>(record));
    if (!runWrite(file, file->insertStatement, "INSERT")) return 0;
    file->position = sqlite3_last_insert_rowid(file->db);
    forgetPathValue(file);
    setStatus(STATUS_OK);
    return 1;
}

int16_t update(const void* record) {
    KeyedFileHandle* file = currentFile();
    if (!file) return fail("UPDATE", STATUS_FILE_NOT_OPEN, "(no current file)");
    if (!record) return fail("UPDATE", STATUS_INVALID_OPERATION, file->fileName.c_str());
    if (file->position == 0)
        return fail("UPDATE", STATUS_INVALID_POSITIONING, file->fileName.c_str());
    sqlite3_stmt* statement = file->updateStatement;
    bindRecord(file, statement, static_cast<const uint8_t*>(record));
    sqlite3_bind_int64(statement, static_cast<int>(file->keys.size() + 2), file->position);
    if (!runWrite(file, statement, "UPDATE")) return 0;
    if (sqlite3_changes(file->db) == 0)
        return fail("UPDATE", STATUS_INVALID_POSITIONING, file->fileName.c_str());
    forgetPathValue(file);
    setStatus(STATUS_OK);
    return 1;
}

}  // namespace keyed
