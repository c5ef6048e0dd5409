// The board's accounts: an SQLite database of user-IDs (unique regardless of case), Argon2id
// password hashes, keys and times, and the rules for user-IDs, passwords and key names.
// AccountStore is used from one thread; the hashing routines are pure and may run on any thread.
#pragma once

#include "board/accounts/SshPublicKeyText.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace server {

inline constexpr std::size_t USER_ID_MIN = 3;
inline constexpr std::size_t USER_ID_MAX = 29;
inline constexpr std::size_t PASSWORD_MIN = 8;
inline constexpr std::size_t PASSWORD_MAX = 128;
inline constexpr std::size_t KEY_NAME_MAX = 14;

struct Account {
    std::string userId;             // as typed at signup; unique regardless of case
    std::string passwordHash;       // crypto_pwhash_str text (Argon2id)
    std::vector<std::string> keys;  // key names, upper case, sorted, no duplicates
    int64_t created = 0;            // seconds since the epoch
    int64_t lastLogon = 0;          // seconds since the epoch, 0 when never
};

// A public key that logs its account in over SSH.
struct AuthorizedKey {
    SshPublicKey key;
    int64_t added = 0;  // seconds since the epoch
};

// True when `id` is 3 to 29 characters of letters, digits, '.', '_' and '-', beginning with a
// letter or digit; otherwise false with the reason (for the caller) in `why`.
bool validUserId(std::string_view id, std::string& why);

// True when `password` is 8 to 128 printable characters (32..126); otherwise false with `why`.
bool validPassword(std::string_view password, std::string& why);

// Parses a comma-separated key list ("SYSOP, vip") into upper-case names, sorted, without
// duplicates; an empty text is no keys. False with `why` for a name longer than 14 characters
// or holding a character outside 33..126.
bool parseKeyList(std::string_view text, std::vector<std::string>& keys, std::string& why);
std::string joinKeyList(const std::vector<std::string>& keys);  // "A,B"

// Argon2id hash (crypto_pwhash_str, interactive limits) of a password; empty when the hash
// cannot be made (out of memory). Slow (tens of milliseconds): keep it off the event loop.
std::string hashPassword(std::string_view password);

// True when `password` matches `hash`. Slow like hashPassword; a malformed hash is no match.
bool verifyPassword(const std::string& hash, std::string_view password);

// A hash with a random salt and digest, made once per process and cheaply (no hashing on the
// asking thread): verify against it for an unknown user-ID, so that refusing one takes as
// long as refusing a wrong password. No password matches it.
const std::string& dummyHash();

// The account database's format number, kept in its SQLite user_version: 1 is the layout that
// opening a database makes, which brings one of 0 (made before the number was kept, with or
// without the SSH key table) up to it. A database of a higher number, from a later version of
// the program, is refused.
inline constexpr int ACCOUNT_FILE_FORMAT = 1;

// When a change to the account database survives a power loss.
enum class AccountCommits : uint8_t {
    Synced,   // before the call returns (synchronous FULL): the command-line tools, which report
              // the change right after
    Grouped,  // once the process's syncer has synced the WAL (platform/keyed/Durability.h): the
              // board, whose event loop must not wait for the disk, and which holds back what it
              // tells the caller until then
};

class AccountStore {
public:
    AccountStore() = default;
    ~AccountStore();
    AccountStore(const AccountStore&) = delete;
    AccountStore& operator=(const AccountStore&) = delete;

    // Opens the database at `path`, making its table when `createIfMissing` allows a new file.
    // False with `cause` when the file is missing (and may not be made) or is not an account
    // database. Each change is one commit, in the file when the call returns (a killed process
    // loses none), and durable against a power loss as `commits` says.
    bool open(const std::string& path, std::string& cause, bool createIfMissing = false,
              AccountCommits commits = AccountCommits::Synced);
    void close();
    bool isOpen() const { return db_ != nullptr; }

    // The account whose user-ID equals `userId` regardless of case; none when there is none.
    std::optional<Account> find(std::string_view userId);

    // Adds an account created now. False with `cause` for an invalid user-ID or key, a
    // user-ID taken regardless of case ("that user-ID is taken"), or a database failure.
    bool create(std::string_view userId, const std::string& passwordHash,
                const std::vector<std::string>& keys, std::string& cause);

    // Replace the password hash / the keys of an existing account. False with `cause` when
    // there is no such account or the database fails.
    bool setPassword(std::string_view userId, const std::string& passwordHash, std::string& cause);
    bool setKeys(std::string_view userId, const std::vector<std::string>& keys, std::string& cause);

    // Records a logon at `now` (seconds since the epoch). False when there is no such account.
    bool recordLogon(std::string_view userId, int64_t now);

    // Every account, ordered by user-ID regardless of case.
    std::vector<Account> list();

    // The SSH public keys of an account: adds one (false with `cause` when there is no such
    // account, or the account has that key already), removes one by its base64 text (false
    // when the account has no such key), and lists them in the order they were added.
    bool addSshKey(std::string_view userId, const SshPublicKey& key, std::string& cause);
    bool removeSshKey(std::string_view userId, const std::string& blob, std::string& cause);
    std::vector<AuthorizedKey> sshKeys(std::string_view userId);

    // The open database, for the registries kept beside the accounts (LinkedBoards); null
    // while closed.
    sqlite3* database() const { return db_; }

private:
    bool prepareStatements(std::string& cause);

    sqlite3* db_ = nullptr;
    sqlite3_stmt* findStatement_ = nullptr;
    sqlite3_stmt* insertStatement_ = nullptr;
    sqlite3_stmt* passwordStatement_ = nullptr;
    sqlite3_stmt* keysStatement_ = nullptr;
    sqlite3_stmt* logonStatement_ = nullptr;
    sqlite3_stmt* listStatement_ = nullptr;
    sqlite3_stmt* addKeyStatement_ = nullptr;
    sqlite3_stmt* removeKeyStatement_ = nullptr;
    sqlite3_stmt* keysOfStatement_ = nullptr;
};

}  // namespace server
