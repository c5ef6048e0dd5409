// The layout of a keyed file in SQLite: making a new file from a key description, and reading
// the description back. A file is a records table with one column and one index per key, and a
// description table (record length, keys).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/keyed/DurableFile.h"
#include "platform/keyed/KeyedFileInternal.h"

namespace keyed {
namespace {

constexpr int MAX_KEYS = 16;

bool execute(sqlite3* db, const std::string& sql, std::string& cause) {
    char* message = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) == SQLITE_OK) return true;
    // SQLite may fail to allocate a message, in which case the connection's own text is used;
    // sqlite3_free accepts null.
    cause = message ? message : sqlite3_errmsg(db);
    sqlite3_free(message);
    return false;
}

bool fileExists(const std::string& path) {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0;
}

// SQLite reads a name that starts with "file:" as a URI (Debian builds it so); "./" keeps such
// a name a plain file name, the same file that stat() looked at.
std::string plainFileName(const std::string& path) {
    return path.rfind("file:", 0) == 0 ? "./" + path : path;
}

std::string schemaSql(int16_t recordLength, const std::vector<KeySpec>& keys) {
    std::string sql =
        "PRAGMA application_id = " + std::to_string(KEYED_FILE_APPLICATION_ID) + ";\n";
    sql += "PRAGMA user_version = " + std::to_string(KEYED_FILE_FORMAT) + ";\n";
    sql += "BEGIN;\n";
    sql += "CREATE TABLE keyed_file (record_length INTEGER NOT NULL);\n";
    sql += "INSERT INTO keyed_file VALUES (" + std::to_string(recordLength) + ");\n";
    sql +=
        "CREATE TABLE keyed_keys (number INTEGER PRIMARY KEY, offset INTEGER NOT NULL, length "
        "INTEGER NOT NULL,"
        " type TEXT NOT NULL, duplicates INTEGER NOT NULL, fold_case INTEGER NOT NULL);\n";
    std::string columns;
    for (std::size_t n = 0; n < keys.size(); ++n) {
        const KeySpec& key = keys[n];
        sql += "INSERT INTO keyed_keys VALUES (" + std::to_string(n) + ", " +
               std::to_string(key.offset) + ", " + std::to_string(key.length) + ", '" +
               keyTypeName(key.type) + "', " + (key.duplicates ? "1" : "0") + ", " +
               (key.foldCase ? "1" : "0") + ");\n";
        columns += ", " + keyColumn(n) + " " + keyColumnType(key) + " NOT NULL";
    }
    sql +=
        "CREATE TABLE records (position INTEGER PRIMARY KEY, data BLOB NOT NULL" + columns + ");\n";
    // A unique index on the value alone still holds its entries in (value, position) order.
    for (std::size_t n = 0; n < keys.size(); ++n) {
        const std::string column = keyColumn(n);
        sql += keys[n].duplicates ? "CREATE INDEX key" + std::to_string(n) + " ON records (" +
                                        column + ", position);\n"
                                  : "CREATE UNIQUE INDEX key" + std::to_string(n) +
                                        " ON records (" + column + ");\n";
    }
    sql += "COMMIT;\n";
    return sql;
}

// Applied both to a description about to be written and to one read back from a file, so the two
// obey the same limits.
bool validDescription(int16_t recordLength, const std::vector<KeySpec>& keys, std::string& cause) {
    // The upper limit needs no test, because int16_t cannot hold more than 32767.
    if (recordLength <= 0) {
        cause = "the record length must be 1 to 32767 bytes";
        return false;
    }
    if (keys.empty() || keys.size() > MAX_KEYS) {
        cause = "a keyed file has 1 to " + std::to_string(MAX_KEYS) + " keys";
        return false;
    }
    for (std::size_t n = 0; n < keys.size(); ++n) {
        if (!validKeySpec(keys[n], recordLength, cause)) {
            // validKeySpec has put its reason in `cause`; the key number is placed in front of it.
            cause = "key " + std::to_string(n) + ": " + cause;
            return false;
        }
    }
    return true;
}

// Moves a finished temporary file to its name unless that name exists by now.
bool moveIntoPlace(const std::string& temporary, const std::string& path, std::string& cause) {
    // link() fails if the target name exists, whereas rename() would silently replace that file.
    // After a successful link both names mean the same file, so the temporary one can go.
    if (::link(temporary.c_str(), path.c_str()) == 0) {
        ::unlink(temporary.c_str());
        return true;
    }
    if (errno == EEXIST) {
        cause = "the file exists";
        return false;
    }
    // A file system without hard links: the existence check and the rename are not atomic.
    if (fileExists(path)) {
        cause = "the file exists";
        return false;
    }
    if (::rename(temporary.c_str(), path.c_str()) == 0) return true;
    cause = std::string("cannot rename into place: ") + std::strerror(errno);
    return false;
}

// The empty suffix stands for the database itself, the others for the side files SQLite may leave
// next to it. Names that do not exist are ignored.
void removeDatabaseFiles(const std::string& path) {
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) ::unlink((path + suffix).c_str());
}

// Appends to `keys`, which must be empty on entry because its size serves as the next expected key
// number.
bool readKeys(sqlite3* db, int16_t recordLength, std::vector<KeySpec>& keys, std::string& cause) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db,
                           "SELECT number, offset, length, type, duplicates, fold_case FROM "
                           "keyed_keys ORDER BY number",
                           -1, &statement, nullptr) != SQLITE_OK) {
        cause = std::string("no key description: ") + sqlite3_errmsg(db);
        return false;
    }
    bool good = true;
    int rc;
    while (good && (rc = sqlite3_step(statement)) == SQLITE_ROW) {
        KeySpec key{};
        const auto* typeName = reinterpret_cast<const char*>(sqlite3_column_text(statement, 3));
        // Key numbers must run 0, 1, 2 without gaps, since a key's place in the list also names
        // its column and index. Rows numbered 0 and 2 fail at the second row, where 1 is expected.
        const bool inOrder =
            sqlite3_column_int64(statement, 0) == static_cast<int64_t>(keys.size());
        const int64_t offset = sqlite3_column_int64(statement, 1),
                      length = sqlite3_column_int64(statement, 2);
        // A negative number becomes a value that validKeySpec rejects as outside the record. Cast
        // directly, offset -1 plus length 2 would wrap round to 1 and pass; two halves of SIZE_MAX
        // add up without wrapping.
        key.offset = offset < 0 ? SIZE_MAX / 2 : static_cast<std::size_t>(offset);
        key.length = length < 0 ? SIZE_MAX / 2 : static_cast<std::size_t>(length);
        key.duplicates = sqlite3_column_int(statement, 4) != 0;
        key.foldCase = sqlite3_column_int(statement, 5) != 0;
        if (!inOrder || !typeName || !keyTypeFromName(typeName, key.type)) {
            cause = "the key description is damaged";
            good = false;
        }
        keys.push_back(key);
    }
    // The loop also ends when a step fails, and the keys read so far would then look like a
    // complete, shorter list.
    if (good && rc != SQLITE_DONE) {
        cause = std::string("cannot read the key description: ") + sqlite3_errmsg(db);
        good = false;
    }
    sqlite3_finalize(statement);
    return good && validDescription(recordLength, keys, cause);
}

// False, with the reason in `cause`, when the file's format number (user_version) is above the
// one this layer writes: a later version of the layer made it.
bool knownFormat(sqlite3* db, std::string& cause) {
    sqlite3_stmt* statement = nullptr;
    int64_t format = 0;
    if (sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW)
        format = sqlite3_column_int64(statement, 0);
    sqlite3_finalize(statement);
    if (format <= KEYED_FILE_FORMAT) return true;
    cause = "made by a newer version of the program (keyed file format " + std::to_string(format) +
            "; this one reads formats up to " + std::to_string(KEYED_FILE_FORMAT) + ")";
    return false;
}

}  // namespace

std::string keyColumn(std::size_t keyNumber) {
    return "k" + std::to_string(keyNumber);
}

sqlite3* openDatabase(const std::string& path, int flags, int16_t& status, std::string& cause) {
    // Tested first so that a missing file gets its own status, apart from the other reasons for
    // which SQLite cannot open a file.
    if (!fileExists(path)) {
        status = STATUS_FILE_NOT_FOUND;
        cause = "no such file";
        return nullptr;
    }
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(plainFileName(path).c_str(), &db, flags | SQLITE_OPEN_NOMUTEX, nullptr) !=
        SQLITE_OK) {
        status = STATUS_IO_ERROR;
        // SQLite usually supplies a handle even when opening fails. It carries the message, so the
        // text is copied before the handle is closed; closing null does nothing.
        cause = db ? sqlite3_errmsg(db) : "out of memory";
        sqlite3_close(db);
        return nullptr;
    }
    status = STATUS_OK;
    sqlite3_extended_result_codes(db, 1);
    // The board and the importer may reach a file at the same time; wait for the other's write.
    sqlite3_busy_timeout(db, 5000);
    return db;
}

sqlite3* openForReading(const std::string& path, std::string& cause) {
    int16_t status = STATUS_OK;
    sqlite3* db = openDatabase(path, SQLITE_OPEN_READWRITE, status, cause);
    // A missing file is not tried again. After any other failure the read-only attempt decides the
    // result and replaces `cause`.
    if (db || status == STATUS_FILE_NOT_FOUND) return db;
    return openDatabase(path, SQLITE_OPEN_READONLY, status, cause);
}

bool readDescription(sqlite3* db, FileDescription& description, std::string& cause) {
    sqlite3_stmt* statement = nullptr;
    // Reading the application id also makes SQLite read the header: a file that is not a
    // database fails here.
    if (sqlite3_prepare_v2(db, "PRAGMA application_id", -1, &statement, nullptr) != SQLITE_OK ||
        sqlite3_step(statement) != SQLITE_ROW) {
        cause = std::string("not a keyed file: ") + sqlite3_errmsg(db);
        sqlite3_finalize(statement);
        return false;
    }
    const int64_t applicationId = sqlite3_column_int64(statement, 0);
    sqlite3_finalize(statement);
    if (applicationId != KEYED_FILE_APPLICATION_ID) {
        cause = "not a keyed file (an SQLite database of some other kind)";
        return false;
    }
    if (!knownFormat(db, cause)) return false;
    statement = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT record_length FROM keyed_file", -1, &statement, nullptr) !=
            SQLITE_OK ||
        sqlite3_step(statement) != SQLITE_ROW) {
        cause = std::string("no file description: ") + sqlite3_errmsg(db);
        sqlite3_finalize(statement);
        return false;
    }
    const int64_t recordLength = sqlite3_column_int64(statement, 0);
    sqlite3_finalize(statement);
    if (recordLength <= 0 || recordLength > INT16_MAX) {
        cause = "the file description gives an impossible record length";
        return false;
    }
    description.recordLength = static_cast<int16_t>(recordLength);
    description.keys.clear();
    return readKeys(db, description.recordLength, description.keys, cause);
}

bool createFile(const std::string& path, int16_t recordLength, const std::vector<KeySpec>& keys,
                std::string& cause) {
    if (!validDescription(recordLength, keys, cause)) return false;
    if (fileExists(path)) {
        cause = "the file exists";
        return false;
    }
    const std::string temporary = path + ".creating-" + std::to_string(::getpid());
    removeDatabaseFiles(temporary);
    // Question files hold the answers: a new file is its owner's alone, and SQLite gives its
    // -wal and -shm files the same permissions.
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        cause = std::string("cannot create it: ") + std::strerror(errno);
        return false;
    }
    ::close(fd);
    sqlite3* db = nullptr;
    bool made = sqlite3_open_v2(plainFileName(temporary).c_str(), &db, SQLITE_OPEN_READWRITE,
                                nullptr) == SQLITE_OK;
    if (!made) cause = db ? sqlite3_errmsg(db) : "out of memory";
    made = made && execute(db, schemaSql(recordLength, keys), cause) &&
           execute(db, "PRAGMA journal_mode = WAL", cause);
    if (sqlite3_close(db) != SQLITE_OK && made) {
        cause = "cannot close the new file";
        made = false;
    }
    // Synced before it takes its name, and the name synced after: a power loss leaves the new
    // file whole or no file.
    SyncedFile synced;
    made = made && syncFileAt(temporary, synced, cause) && moveIntoPlace(temporary, path, cause) &&
           syncFolderOf(path, cause);
    removeDatabaseFiles(temporary);
    return made;
}

bool readableFormat(const std::string& path, std::string& cause) {
    std::string ignored;
    sqlite3* db = openForReading(path, ignored);
    if (!db) return true;
    const bool known = knownFormat(db, cause);
    sqlite3_close(db);
    return known;
}

bool describeFile(const std::string& path, FileDescription& description, std::string& cause) {
    sqlite3* db = openForReading(path, cause);
    if (!db) return false;
    bool good = readDescription(db, description, cause);
    sqlite3_stmt* statement = nullptr;
    // The records are counted only if the description was good; otherwise the statement stays
    // null, and finalizing null does nothing.
    if (good && (sqlite3_prepare_v2(db, "SELECT count(*) FROM records", -1, &statement, nullptr) !=
                     SQLITE_OK ||
                 sqlite3_step(statement) != SQLITE_ROW)) {
        cause = std::string("cannot count the records: ") + sqlite3_errmsg(db);
        good = false;
    }
    // The count must be fetched before the statement is finalized.
    if (good) description.recordCount = sqlite3_column_int64(statement, 0);
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return good;
}

}  // namespace keyed
