// The account database on SQLite: one table of accounts with a unique index on the user-ID
// that ignores letter case. Every statement is prepared once with bound parameters.
#include "board/accounts/AccountStore.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>

#include "platform/keyed/Durability.h"
#include "platform/keyed/DurableFile.h"

namespace server {
namespace {

// Marks the file as ours, so that opening some other database is refused with a clear cause.
constexpr int APPLICATION_ID = 0x515A4242;  // "QZBB"

const char* const SCHEMA =
    "CREATE TABLE IF NOT EXISTS accounts ("
    "  user_id TEXT NOT NULL,"
    "  password_hash TEXT NOT NULL,"
    "  keys TEXT NOT NULL DEFAULT '',"
    "  created INTEGER NOT NULL,"
    "  last_logon INTEGER NOT NULL DEFAULT 0);"
    "CREATE UNIQUE INDEX IF NOT EXISTS accounts_user_id ON accounts (user_id COLLATE NOCASE);"
    // Made on opening when missing, so a database from before SSH gains it and keeps the rest.
    "CREATE TABLE IF NOT EXISTS ssh_keys ("
    "  user_id TEXT NOT NULL COLLATE NOCASE,"
    "  key_type TEXT NOT NULL,"
    "  key_blob TEXT NOT NULL,"
    "  comment TEXT NOT NULL DEFAULT '',"
    "  added INTEGER NOT NULL,"
    "  UNIQUE (user_id, key_blob));";

const char* const COLUMNS = "user_id, password_hash, keys, created, last_logon";

bool fileExists(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

// Reads an integer pragma; false when the database cannot be read at all.
bool readIntPragma(sqlite3* db, const char* sql, int& value) {
    sqlite3_stmt* statement = nullptr;
    bool read = sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK &&
                sqlite3_step(statement) == SQLITE_ROW;
    if (read) value = sqlite3_column_int(statement, 0);
    sqlite3_finalize(statement);
    return read;
}

// SQLite's text for the last failure, with the system's cause where it kept one ("disk I/O
// error: No space left on device").
std::string failureText(sqlite3* db) {
    std::string text = sqlite3_errmsg(db);
    if (const int systemError = sqlite3_system_errno(db); systemError != 0)
        text += std::string(": ") + std::strerror(systemError);
    return text;
}

// Why the database cannot be read. SQLite makes its -wal and -shm files beside the database,
// so a folder that cannot be written to is the cause (SQLite itself then only reports the
// last of its tries); else SQLite's own.
std::string unreadableCause(sqlite3* db, const std::string& path) {
    const std::string folder = std::filesystem::path(path).parent_path().string();
    if (::access(folder.empty() ? "." : folder.c_str(), W_OK) != 0)
        return std::string("its folder cannot be written to: ") + std::strerror(errno);
    return failureText(db);
}

std::string columnText(sqlite3_stmt* statement, int column) {
    const unsigned char* text = sqlite3_column_text(statement, column);
    return text ? std::string(reinterpret_cast<const char*>(text)) : std::string();
}

Account readAccount(sqlite3_stmt* statement) {
    Account account;
    account.userId = columnText(statement, 0);
    account.passwordHash = columnText(statement, 1);
    std::string why;
    parseKeyList(columnText(statement, 2), account.keys, why);
    account.created = sqlite3_column_int64(statement, 3);
    account.lastLogon = sqlite3_column_int64(statement, 4);
    return account;
}

void bindText(sqlite3_stmt* statement, int index, std::string_view text) {
    sqlite3_bind_text(statement, index, text.data(), static_cast<int>(text.size()),
                      SQLITE_TRANSIENT);
}

// Steps a change statement once and resets it; false with `cause` when it fails (a user-ID
// taken regardless of case breaks the unique index).
bool runChange(sqlite3* db, sqlite3_stmt* statement, std::string& cause) {
    int status = sqlite3_step(statement);
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    if (status == SQLITE_DONE) return true;
    cause = status == SQLITE_CONSTRAINT ? "that user-ID is taken"
                                        : std::string("account database: ") + sqlite3_errmsg(db);
    return false;
}

// Runs an update keyed by user-ID; false with `cause` when no account has that user-ID.
bool updateOne(sqlite3* db, sqlite3_stmt* statement, std::string_view userId, std::string& cause) {
    bindText(statement, 1, userId);
    if (!runChange(db, statement, cause)) return false;
    if (sqlite3_changes(db) == 0) {
        cause = "no account with the user-ID " + std::string(userId);
        return false;
    }
    return true;
}

bool validKeys(const std::vector<std::string>& keys, std::string& cause) {
    std::vector<std::string> parsed;
    return parseKeyList(joinKeyList(keys), parsed, cause);
}

// The keys as stored: upper case, sorted, without duplicates.
std::string storedKeys(const std::vector<std::string>& keys) {
    std::vector<std::string> parsed;
    std::string why;
    parseKeyList(joinKeyList(keys), parsed, why);
    return joinKeyList(parsed);
}

bool createOwnerOnlyFile(const std::string& path, std::string& cause) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        cause = path + ": " + std::strerror(errno);
        return false;
    }
    ::close(fd);
    return true;
}

}  // namespace

AccountStore::~AccountStore() {
    close();
}

bool AccountStore::open(const std::string& path, std::string& cause, bool createIfMissing,
                        AccountCommits commits) {
    close();
    bool existed = fileExists(path);
    if (!existed && !createIfMissing) {
        cause = path + ": no account database (make a board with `bbshost init`)";
        return false;
    }
    // The file holds password hashes: a new one is made readable by its owner only (SQLite gives
    // its -wal and -shm files the same permissions).
    if (!existed && !createOwnerOnlyFile(path, cause)) return false;
    int flags = SQLITE_OPEN_READWRITE;
    if (sqlite3_open_v2(path.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
        cause = path + ": " + (db_ ? failureText(db_) : "cannot be opened");
        close();
        return false;
    }
    sqlite3_busy_timeout(db_, 5000);
    // A file that cannot be read at all (no space for SQLite's side files, a read-only folder)
    // is reported with that cause, not as some other database.
    int applicationId = -1;
    if (!readIntPragma(db_, "PRAGMA application_id", applicationId)) {
        cause = path + ": cannot be read: " + unreadableCause(db_, path);
        close();
        return false;
    }
    if (existed && applicationId != APPLICATION_ID) {
        cause = path + ": not an account database of bbshost";
        close();
        return false;
    }
    int format = 0;
    if (readIntPragma(db_, "PRAGMA user_version", format) && format > ACCOUNT_FILE_FORMAT) {
        cause = path + ": made by a newer version of bbshost (account database format " +
                std::to_string(format) + "; this one reads formats up to " +
                std::to_string(ACCOUNT_FILE_FORMAT) + ")";
        close();
        return false;
    }
    char* error = nullptr;
    // WAL: a committed change survives a killed process and the file never tears. Grouped, the
    // commits are synced by the process's syncer (synchronous=NORMAL), which keeps a logon's
    // write on the event loop short; synced, each commit syncs before it returns.
    const bool grouped = commits == AccountCommits::Grouped;
    std::string setup = std::string("PRAGMA journal_mode=WAL; PRAGMA synchronous=") +
                        (grouped ? "NORMAL" : "FULL") +
                        "; PRAGMA application_id=" + std::to_string(APPLICATION_ID) +
                        "; PRAGMA user_version=" + std::to_string(ACCOUNT_FILE_FORMAT) + ";" +
                        SCHEMA;
    if (sqlite3_exec(db_, setup.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        cause = path + ": cannot be set up: " + failureText(db_);
        sqlite3_free(error);
        close();
        return false;
    }
    if (grouped) keyed::noteCommitsOf(db_);
    // A new file's name survives a power loss as well as its first commit does.
    if (!existed && !keyed::syncFolderOf(path, cause)) {
        close();
        return false;
    }
    return prepareStatements(cause);
}

bool AccountStore::prepareStatements(std::string& cause) {
    const std::string select = std::string("SELECT ") + COLUMNS + " FROM accounts";
    struct Prepared {
        sqlite3_stmt** statement;
        std::string sql;
    };
    const Prepared table[] = {
        {&findStatement_, select + " WHERE user_id = ?1 COLLATE NOCASE"},
        {&insertStatement_,
         "INSERT INTO accounts (user_id, password_hash, keys, created) VALUES (?1, ?2, ?3, ?4)"},
        {&passwordStatement_,
         "UPDATE accounts SET password_hash = ?2 WHERE user_id = ?1 COLLATE NOCASE"},
        {&keysStatement_, "UPDATE accounts SET keys = ?2 WHERE user_id = ?1 COLLATE NOCASE"},
        {&logonStatement_, "UPDATE accounts SET last_logon = ?2 WHERE user_id = ?1 COLLATE NOCASE"},
        {&listStatement_, select + " ORDER BY user_id COLLATE NOCASE"},
        {&addKeyStatement_,
         "INSERT INTO ssh_keys (user_id, key_type, key_blob, comment, added)"
         " VALUES (?1, ?2, ?3, ?4, ?5)"},
        {&removeKeyStatement_, "DELETE FROM ssh_keys WHERE user_id = ?1 AND key_blob = ?2"},
        {&keysOfStatement_,
         "SELECT key_type, key_blob, comment, added FROM ssh_keys WHERE user_id = ?1"
         " ORDER BY rowid"},
    };
    for (const Prepared& entry : table) {
        if (sqlite3_prepare_v2(db_, entry.sql.c_str(), -1, entry.statement, nullptr) != SQLITE_OK) {
            cause = std::string("account database: ") + sqlite3_errmsg(db_);
            close();
            return false;
        }
    }
    return true;
}

void AccountStore::close() {
    for (sqlite3_stmt** statement : {&findStatement_, &insertStatement_, &passwordStatement_,
                                     &keysStatement_, &logonStatement_, &listStatement_,
                                     &addKeyStatement_, &removeKeyStatement_, &keysOfStatement_}) {
        sqlite3_finalize(*statement);
        *statement = nullptr;
    }
    if (db_ != nullptr) sqlite3_close(db_);
    db_ = nullptr;
}

std::optional<Account> AccountStore::find(std::string_view userId) {
    if (db_ == nullptr) return std::nullopt;
    sqlite3_reset(findStatement_);
    bindText(findStatement_, 1, userId);
    std::optional<Account> found;
    if (sqlite3_step(findStatement_) == SQLITE_ROW) found = readAccount(findStatement_);
    sqlite3_reset(findStatement_);
    return found;
}

bool AccountStore::create(std::string_view userId, const std::string& passwordHash,
                          const std::vector<std::string>& keys, std::string& cause) {
    if (db_ == nullptr) {
        cause = "account database not open";
        return false;
    }
    if (!validUserId(userId, cause) || !validKeys(keys, cause)) return false;
    if (passwordHash.empty()) {
        cause = "no password hash";
        return false;
    }
    bindText(insertStatement_, 1, userId);
    bindText(insertStatement_, 2, passwordHash);
    bindText(insertStatement_, 3, storedKeys(keys));
    sqlite3_bind_int64(insertStatement_, 4, static_cast<sqlite3_int64>(std::time(nullptr)));
    return runChange(db_, insertStatement_, cause);
}

bool AccountStore::setPassword(std::string_view userId, const std::string& passwordHash,
                               std::string& cause) {
    if (db_ == nullptr || passwordHash.empty()) {
        cause = db_ == nullptr ? "account database not open" : "no password hash";
        return false;
    }
    bindText(passwordStatement_, 2, passwordHash);
    return updateOne(db_, passwordStatement_, userId, cause);
}

bool AccountStore::setKeys(std::string_view userId, const std::vector<std::string>& keys,
                           std::string& cause) {
    if (db_ == nullptr) {
        cause = "account database not open";
        return false;
    }
    if (!validKeys(keys, cause)) return false;
    bindText(keysStatement_, 2, storedKeys(keys));
    return updateOne(db_, keysStatement_, userId, cause);
}

bool AccountStore::recordLogon(std::string_view userId, int64_t now) {
    if (db_ == nullptr) return false;
    sqlite3_bind_int64(logonStatement_, 2, static_cast<sqlite3_int64>(now));
    std::string cause;
    return updateOne(db_, logonStatement_, userId, cause);
}

std::vector<Account> AccountStore::list() {
    std::vector<Account> accounts;
    if (db_ == nullptr) return accounts;
    sqlite3_reset(listStatement_);
    while (sqlite3_step(listStatement_) == SQLITE_ROW)
        accounts.push_back(readAccount(listStatement_));
    sqlite3_reset(listStatement_);
    return accounts;
}

bool AccountStore::addSshKey(std::string_view userId, const SshPublicKey& key, std::string& cause) {
    std::optional<Account> account = find(userId);
    if (!account) {
        cause = "no account with the user-ID " + std::string(userId);
        return false;
    }
    for (const AuthorizedKey& held : sshKeys(account->userId)) {
        if (held.key.blob == key.blob) {
            cause = account->userId + " has that key already";
            return false;
        }
    }
    bindText(addKeyStatement_, 1, account->userId);
    bindText(addKeyStatement_, 2, key.type);
    bindText(addKeyStatement_, 3, key.blob);
    bindText(addKeyStatement_, 4, key.comment);
    sqlite3_bind_int64(addKeyStatement_, 5, static_cast<sqlite3_int64>(std::time(nullptr)));
    return runChange(db_, addKeyStatement_, cause);
}

bool AccountStore::removeSshKey(std::string_view userId, const std::string& blob,
                                std::string& cause) {
    if (db_ == nullptr) {
        cause = "account database not open";
        return false;
    }
    bindText(removeKeyStatement_, 2, blob);
    if (!updateOne(db_, removeKeyStatement_, userId, cause)) {
        cause = std::string(userId) + " has no such key";
        return false;
    }
    return true;
}

std::vector<AuthorizedKey> AccountStore::sshKeys(std::string_view userId) {
    std::vector<AuthorizedKey> keys;
    if (db_ == nullptr) return keys;
    sqlite3_reset(keysOfStatement_);
    bindText(keysOfStatement_, 1, userId);
    while (sqlite3_step(keysOfStatement_) == SQLITE_ROW) {
        AuthorizedKey entry;
        entry.key.type = columnText(keysOfStatement_, 0);
        entry.key.blob = columnText(keysOfStatement_, 1);
        entry.key.comment = columnText(keysOfStatement_, 2);
        entry.added = sqlite3_column_int64(keysOfStatement_, 3);
        keys.push_back(std::move(entry));
    }
    sqlite3_reset(keysOfStatement_);
    sqlite3_clear_bindings(keysOfStatement_);
    return keys;
}

}  // namespace server
