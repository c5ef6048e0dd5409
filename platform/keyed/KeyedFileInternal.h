// The layer's own view of an open keyed file: the SQLite connection, the file's description,
// the prepared statements and the navigation state. Only platform/keyed includes this header.
#pragma once

#include <sqlite3.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/keyed/Durability.h"
#include "platform/keyed/KeyedFile.h"

namespace keyed {

// The statements made for each key. A walk steps first among the records that share the key
// value (by position), then beyond that value; each step is one index seek.
enum class Step : uint8_t {
    Equal,           // first record with a key value, by position
    First,           // lowest (key value, position)
    Last,            // highest (key value, position)
    NextSame,        // same key value, higher position
    NextBeyond,      // higher key value, lowest position
    PreviousSame,    // same key value, lower position
    PreviousBeyond,  // lower key value, highest position
    AtPosition,      // the record at a position
};
inline constexpr std::size_t STEP_COUNT = 8;

// Statements per key: each step with data (index 0) and key only (index 1).
using KeyStatements = std::array<std::array<sqlite3_stmt*, 2>, STEP_COUNT>;

struct KeyedFileHandle {
    sqlite3* db = nullptr;                    // the connection, open read-write
    std::string fileName;                     // as given to open, for failure reports
    int16_t recordLength = 0;                 // the fixed length of every record
    std::vector<KeySpec> keys;                // the file's keys, by key number
    std::vector<KeyStatements> steps;         // per key, made on first use, finalised by close
    sqlite3_stmt* insertStatement = nullptr;  // made by open
    sqlite3_stmt* updateStatement = nullptr;  // made by open
    int64_t position = 0;                     // physical position of the current record; 0: none
    int pathKey = 0;                          // the current key path
    sqlite3_value* pathValue =
        nullptr;  // the current record's value on pathKey; null: not known yet
};

// --- Layer state (FileStack.cpp) ---------------------------------------------------------------

// The current file, or null.
KeyedFileHandle* currentFile();
// Removes every selection of a file from the stack (close calls it).
void dropSelections(KeyedFileHandle* file);
// Records a status as the last operation's.
void setStatus(int16_t status);
// Records a failure with its cause in words (kept for lastFailureCause, cut to fit) and tells
// the handler. Always returns 0, for `return fail(...)`.
int16_t fail(const char* operation, int16_t status, const char* fileName, const char* cause = "");

// --- Failures the system causes (SystemFailures.cpp) -------------------------------------------

// True when an SQLite result code says the system refused (no space, an I/O error, a read-only
// or busy file) rather than that the file or the call was wrong.
bool isSystemFailure(int rc);
// The status of such a failure on `db`: STATUS_DISK_FULL for no space, else STATUS_IO_ERROR.
int16_t statusOfSystemFailure(sqlite3* db, int rc);
// Its cause in words, with the system's error text where SQLite kept it.
std::string systemFailureCause(sqlite3* db, int rc);
// The cause of such a failure while a file at `path` is opened and first read: SQLite makes
// the -wal and -shm files beside it, so a folder that cannot be written to is named as the
// cause (SQLite itself reports only the last of its tries).
std::string openFailureCause(sqlite3* db, int rc, const std::string& path);

// --- Key values (KeyValues.cpp) -----------------------------------------------------------------

// Binds the value of `key`, taken from `field` (the key's bytes, in record form), to parameter
// `index`. Text is taken up to its terminator (folded to upper case for foldCase keys) and bound
// as a blob so that bytes compare unsigned; integers are bound as integers.
void bindKeyValue(sqlite3_stmt* statement, int index, const KeySpec& key, const uint8_t* field);

// True when a stored key column holds the value that `record` gives for `key`.
bool keyColumnMatches(sqlite3_value* column, const KeySpec& key, const uint8_t* record);

// The SQL column type of a key's column ("INTEGER" or "BLOB").
const char* keyColumnType(const KeySpec& key);

// --- Schema (FileSchema.cpp) ---------------------------------------------------------------------

// The application id written into every keyed file, so open can tell one from any SQLite file.
inline constexpr int32_t KEYED_FILE_APPLICATION_ID = 0x515A4B46;  // "QZKF"

// Reads the description of an open database; false with a reason when it is not a keyed file.
bool readDescription(sqlite3* db, FileDescription& description, std::string& cause);

// The name of key n's column in the records table: "k0", "k1", ...
std::string keyColumn(std::size_t keyNumber);

// Opens a database file that exists, without creating it; flags as sqlite3_open_v2. On failure
// returns null with the status (STATUS_FILE_NOT_FOUND when there is no such file,
// STATUS_IO_ERROR when SQLite cannot open it) and a reason; the connection is closed.
sqlite3* openDatabase(const std::string& path, int flags, int16_t& status, std::string& cause);

// Opens an existing database to read it: read-write when allowed, so that closing the last
// connection removes the WAL files as usual, else read-only.
sqlite3* openForReading(const std::string& path, std::string& cause);

}  // namespace keyed
