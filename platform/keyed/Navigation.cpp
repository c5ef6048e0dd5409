// Reading and positioning: Get Equal, First, Last, Next and Previous on a key path, with or
// without the record's data, and direct reads at a physical position. Every step is one
// index seek on (key value, position), so walks cost the same in a large file as in a small one.
#include <cstring>

#include "platform/keyed/KeyedFileInternal.h"
#include "platform/keyed/Statements.h"

namespace keyed {
namespace {

constexpr const char* READ = "OBTAIN";

enum class Found { Row, None, Failed };

// Steps a bound statement and, on a row, makes it the current record on key `keyNumber`,
// copying its data into `record` unless that is null. The statement is reset in every case.
Found takeRow(KeyedFileHandle* file, sqlite3_stmt* statement, int keyNumber, void* record) {
    const int rc = sqlite3_step(statement);
    Found found = Found::None;
    if (rc == SQLITE_ROW) {
        found = Found::Row;
        if (record) {
            const void* data = sqlite3_column_blob(statement, 2);
            if (sqlite3_column_bytes(statement, 2) != file->recordLength || !data)
                found = Found::Failed;
            else
                std::memcpy(record, data, static_cast<std::size_t>(file->recordLength));
        }
        if (found == Found::Row) {
            file->position = sqlite3_column_int64(statement, 0);
            file->pathKey = keyNumber;
            sqlite3_value_free(file->pathValue);
            file->pathValue = sqlite3_value_dup(sqlite3_column_value(statement, 1));
        }
    } else if (rc != SQLITE_DONE) {
        found = Found::Failed;
    }
    sqlite3_reset(statement);
    if (found == Found::Failed) fail(READ, STATUS_IO_ERROR, file->fileName.c_str());
    return found;
}

sqlite3_stmt* statementOrFail(KeyedFileHandle* file, int keyNumber, Step step, bool keyOnly) {
    sqlite3_stmt* statement =
        stepStatement(file, static_cast<std::size_t>(keyNumber), step, keyOnly);
    if (!statement) fail(READ, STATUS_IO_ERROR, file->fileName.c_str());
    return statement;
}

// Makes sure pathValue holds the current record's value on `keyNumber`. None: the current
// record is gone.
Found loadPathValue(KeyedFileHandle* file, int keyNumber) {
    if (file->pathKey == keyNumber && file->pathValue) return Found::Row;
    sqlite3_stmt* statement = statementOrFail(file, keyNumber, Step::AtPosition, true);
    if (!statement) return Found::Failed;
    sqlite3_bind_int64(statement, 2, file->position);
    return takeRow(file, statement, keyNumber, nullptr);
}

Found stepFrom(KeyedFileHandle* file, int keyNumber, Step step, bool keyOnly, void* record) {
    sqlite3_stmt* statement = statementOrFail(file, keyNumber, step, keyOnly);
    if (!statement) return Found::Failed;
    sqlite3_bind_value(statement, 1, file->pathValue);
    sqlite3_bind_int64(statement, 2, file->position);
    return takeRow(file, statement, keyNumber, record);
}

// Get Next / Get Previous: first among the duplicates of the current value, then beyond it.
Found walk(KeyedFileHandle* file, int keyNumber, bool forward, bool keyOnly, void* record) {
    if (file->position == 0) return Found::None;
    const Found loaded = loadPathValue(file, keyNumber);
    if (loaded != Found::Row) return loaded;
    if (file->keys[static_cast<std::size_t>(keyNumber)].duplicates) {
        const Found same = stepFrom(file, keyNumber, forward ? Step::NextSame : Step::PreviousSame,
                                    keyOnly, record);
        if (same != Found::None) return same;
    }
    return stepFrom(file, keyNumber, forward ? Step::NextBeyond : Step::PreviousBeyond, keyOnly,
                    record);
}

Found getEqual(KeyedFileHandle* file, int keyNumber, const void* keyValue, bool keyOnly,
               void* record) {
    sqlite3_stmt* statement = statementOrFail(file, keyNumber, Step::Equal, keyOnly);
    if (!statement) return Found::Failed;
    bindKeyValue(statement, 1, file->keys[static_cast<std::size_t>(keyNumber)],
                 static_cast<const uint8_t*>(keyValue));
    return takeRow(file, statement, keyNumber, record);
}

Found getEnd(KeyedFileHandle* file, int keyNumber, Step step, bool keyOnly, void* record) {
    sqlite3_stmt* statement = statementOrFail(file, keyNumber, step, keyOnly);
    if (!statement) return Found::Failed;
    return takeRow(file, statement, keyNumber, record);
}

// Runs a Get operation (base code, without OP_KEY_ONLY) and sets the status. `record` is null
// for key only. Returns 1 when a record qualified.
int16_t move(KeyedFileHandle* file, int keyNumber, int16_t base, const void* keyValue,
             void* record) {
    const bool keyOnly = record == nullptr;
    Found found;
    switch (base) {
    case OP_GET_EQUAL:
        if (!keyValue) return fail(READ, STATUS_INVALID_OPERATION, file->fileName.c_str());
        found = getEqual(file, keyNumber, keyValue, keyOnly, record);
        break;
    case OP_GET_FIRST:
        found = getEnd(file, keyNumber, Step::First, keyOnly, record);
        break;
    case OP_GET_LAST:
        found = getEnd(file, keyNumber, Step::Last, keyOnly, record);
        break;
    case OP_GET_NEXT:
    case OP_GET_PREVIOUS:
        if (file->position == 0) {
            setStatus(STATUS_INVALID_POSITIONING);
            return 0;
        }
        found = walk(file, keyNumber, base == OP_GET_NEXT, keyOnly, record);
        break;
    default:
        return fail(READ, STATUS_INVALID_OPERATION, file->fileName.c_str());
    }
    if (found == Found::Failed) return 0;
    if (found == Found::None) {
        setStatus(base == OP_GET_EQUAL ? STATUS_KEY_NOT_FOUND : STATUS_END_OF_FILE);
        return 0;
    }
    setStatus(STATUS_OK);
    return 1;
}

// The current file, after checking that it exists and has key `keyNumber`; null after a failure.
KeyedFileHandle* fileWithKey(int keyNumber) {
    KeyedFileHandle* file = currentFile();
    if (!file) {
        fail(READ, STATUS_FILE_NOT_OPEN, "(no current file)");
        return nullptr;
    }
    if (keyNumber < 0 || static_cast<std::size_t>(keyNumber) >= file->keys.size()) {
        fail(READ, STATUS_INVALID_KEY_NUMBER, file->fileName.c_str());
        return nullptr;
    }
    return file;
}

}  // namespace

int16_t obtain(void* record, const void* keyValue, int16_t keyNumber, int16_t operation) {
    KeyedFileHandle* file = fileWithKey(keyNumber);
    if (!file) return 0;
    const bool keyOnly = operation >= OP_KEY_ONLY;
    if (!keyOnly && !record) return fail(READ, STATUS_INVALID_OPERATION, file->fileName.c_str());
    return move(file, keyNumber,
                static_cast<int16_t>(keyOnly ? operation - OP_KEY_ONLY : operation), keyValue,
                keyOnly ? nullptr : record);
}

int16_t query(int16_t operation) {
    KeyedFileHandle* file = currentFile();
    if (!file) return fail(READ, STATUS_FILE_NOT_OPEN, "(no current file)");
    // Without a key value, Get Equal cannot be taken by key only here.
    const int16_t base = static_cast<int16_t>(operation - OP_KEY_ONLY);
    if (operation < OP_KEY_ONLY || base == OP_GET_EQUAL)
        return fail(READ, STATUS_INVALID_OPERATION, file->fileName.c_str());
    return move(file, file->pathKey, base, nullptr, nullptr);
}

int32_t currentPosition() {
    KeyedFileHandle* file = currentFile();
    if (!file) return fail(READ, STATUS_FILE_NOT_OPEN, "(no current file)");
    setStatus(STATUS_OK);
    return static_cast<int32_t>(file->position);
}

int16_t getAtPosition(void* record, int32_t position, int16_t keyNumber) {
    KeyedFileHandle* file = fileWithKey(keyNumber);
    if (!file) return 0;
    if (!record) return fail(READ, STATUS_INVALID_OPERATION, file->fileName.c_str());
    sqlite3_stmt* statement = statementOrFail(file, keyNumber, Step::AtPosition, false);
    if (!statement) return 0;
    sqlite3_bind_int64(statement, 2, position);
    const Found found = takeRow(file, statement, keyNumber, record);
    if (found == Found::Failed) return 0;
    if (found == Found::None) {
        setStatus(STATUS_INVALID_POSITIONING);
        return 0;
    }
    setStatus(STATUS_OK);
    return 1;
}

}  // namespace keyed
