// The linked boards' table in the account database, made when first used, every statement
// with bound parameters.
#include "board/accounts/LinkedBoards.h"

#include <arpa/inet.h>
#include <sqlite3.h>

#include <cctype>
#include <sstream>

namespace server {
namespace {

// key_type and key_blob may be NULL, and SQLite's UNIQUE lets NULL repeat, so many boards can go
// without a key. NOCASE on the name makes uniqueness, lookups and sorting ignore ASCII case
// without saying so in each query.
const char* const SCHEMA =
    "CREATE TABLE IF NOT EXISTS linked_boards ("
    "  name TEXT NOT NULL COLLATE NOCASE UNIQUE,"
    "  key_type TEXT,"
    "  key_blob TEXT UNIQUE,"
    "  key_comment TEXT NOT NULL DEFAULT '',"
    "  nodes INTEGER NOT NULL,"
    "  sysop_level INTEGER NOT NULL DEFAULT 0,"
    "  rlogin_addresses TEXT NOT NULL DEFAULT '',"
    "  rlogin_secret_hash TEXT NOT NULL DEFAULT '',"
    "  added INTEGER NOT NULL,"
    "  last_call INTEGER NOT NULL DEFAULT 0,"
    "  in_use INTEGER NOT NULL DEFAULT 0);";

// readBoard fetches these by position, so a change in their order must be made there too. The text
// ends after the table name so that callers can append WHERE or ORDER BY.
const char* const COLUMNS =
    "SELECT name, key_type, key_blob, key_comment, nodes, sysop_level, rlogin_addresses,"
    " rlogin_secret_hash, added, last_call, in_use FROM linked_boards";

// One statement, finalized when it goes.
class Statement {
public:
    // A failed prepare shows only as ok() being false, and its cause stays on the connection for
    // sqlite3_errmsg. Callers ask ok() before they bind.
    Statement(sqlite3* db, const std::string& sql) {
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement_, nullptr) != SQLITE_OK)
            statement_ = nullptr;
    }
    ~Statement() { sqlite3_finalize(statement_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool ok() const { return statement_ != nullptr; }
    sqlite3_stmt* get() const { return statement_; }
    // SQLITE_TRANSIENT has SQLite copy the text during the call, so a temporary such as the result
    // of joinWords can be bound.
    void bind(int index, std::string_view text) {
        sqlite3_bind_text(statement_, index, text.data(), static_cast<int>(text.size()),
                          SQLITE_TRANSIENT);
    }
    void bind(int index, int64_t number) { sqlite3_bind_int64(statement_, index, number); }
    int step() { return sqlite3_step(statement_); }

private:
    sqlite3_stmt* statement_ = nullptr;
};

std::string columnText(sqlite3_stmt* statement, int column) {
    const unsigned char* text = sqlite3_column_text(statement, column);
    return text ? std::string(reinterpret_cast<const char*>(text)) : std::string();
}

// Splits at any run of white space; an empty text gives no words.
std::vector<std::string> splitWords(const std::string& text) {
    std::vector<std::string> words;
    std::istringstream in(text);
    for (std::string word; in >> word;) words.push_back(word);
    return words;
}

std::string joinWords(const std::vector<std::string>& words) {
    std::string text;
    for (const std::string& word : words) text += (text.empty() ? "" : " ") + word;
    return text;
}

LinkedBoard readBoard(sqlite3_stmt* statement) {
    LinkedBoard board;
    board.name = columnText(statement, 0);
    // The blob column decides whether the board has a key. For NULL the optional stays empty,
    // where columnText alone would make a key of empty strings.
    if (sqlite3_column_type(statement, 2) != SQLITE_NULL) {
        board.key = SshPublicKey{columnText(statement, 1), columnText(statement, 2),
                                 columnText(statement, 3)};
    }
    board.nodes = sqlite3_column_int(statement, 4);
    board.sysopLevel = sqlite3_column_int(statement, 5);
    board.rloginAddresses = splitWords(columnText(statement, 6));
    board.rloginSecretHash = columnText(statement, 7);
    board.added = sqlite3_column_int64(statement, 8);
    board.lastCall = sqlite3_column_int64(statement, 9);
    board.inUse = sqlite3_column_int(statement, 10);
    return board;
}

// A statement that failed to prepare, or a step that fails, ends the list just as the last row
// does, so callers cannot tell a database error from no boards.
std::vector<LinkedBoard> readBoards(Statement& statement) {
    std::vector<LinkedBoard> boards;
    while (statement.ok() && statement.step() == SQLITE_ROW)
        boards.push_back(readBoard(statement.get()));
    return boards;
}

// An address as the listener names its peers: IPv4 dotted, IPv6 in its short form.
bool canonicalAddress(const std::string& text, std::string& canonical) {
    // Sixteen bytes hold an IPv6 address; an IPv4 one fills the first four.
    unsigned char bytes[16];
    char shown[INET6_ADDRSTRLEN];
    for (int family : {AF_INET, AF_INET6}) {
        if (inet_pton(family, text.c_str(), bytes) == 1 &&
            inet_ntop(family, bytes, shown, sizeof shown) != nullptr) {
            canonical = shown;
            return true;
        }
    }
    return false;
}

// Runs before anything is written; the first rule broken sets the cause.
bool checkBoard(const LinkedBoard& board, std::string& cause) {
    if (!validBoardName(board.name, cause)) return false;
    if (board.nodes < 1 || board.nodes > BOARD_NODES_MAX) {
        cause = "the nodes must be a number from 1 to " + std::to_string(BOARD_NODES_MAX);
        return false;
    }
    if (board.sysopLevel < 0 || board.sysopLevel > BOARD_LEVEL_MAX) {
        cause = "the sysop level must be a number from 0 to " + std::to_string(BOARD_LEVEL_MAX);
        return false;
    }
    for (const std::string& address : board.rloginAddresses) {
        std::string canonical;
        // findByAddress compares addresses as plain text, so another spelling would never match.
        // "0:0:0:0:0:0:0:1" is refused because its short form is "::1".
        if (!canonicalAddress(address, canonical) || canonical != address) {
            cause = "the rlogin address " + address +
                    " is not a numeric IPv4 or IPv6 address in its usual form";
            return false;
        }
    }
    if (!board.key && board.rloginAddresses.empty()) {
        cause = "a board needs a key for SSH or an address for rlogin";
        return false;
    }
    // True when exactly one of the two is missing: with one address and no secret hash it compares
    // false with true and refuses the board.
    if (board.rloginAddresses.empty() != board.rloginSecretHash.empty()) {
        cause = "rlogin needs both addresses and a secret";
        return false;
    }
    return true;
}

}  // namespace

bool validBoardName(std::string_view name, std::string& why) {
    if (name.empty() || name.size() > BOARD_NAME_MAX) {
        why = "a board name has 1 to " + std::to_string(BOARD_NAME_MAX) + " characters";
        return false;
    }
    // The empty name is refused above, so name[0] exists. The cast matters because isalnum is
    // undefined for negative values, which a plain char can hold for bytes above 127.
    if (!std::isalnum(static_cast<unsigned char>(name[0]))) {
        why = "a board name begins with a letter or a digit";
        return false;
    }
    for (char c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '_' && c != '-') {
            why = "a board name holds only letters, digits, '.', '_' and '-'";
            return false;
        }
    }
    return true;
}

// Every method that touches the table calls this first. The database is asked for each time,
// before the flag, so a closed account store is noticed even after the table was made.
bool LinkedBoards::ready(std::string& cause) {
    sqlite3* db = accounts_.database();
    if (db == nullptr) {
        cause = "account database not open";
        return false;
    }
    if (tableMade_) return true;
    if (sqlite3_exec(db, SCHEMA, nullptr, nullptr, nullptr) != SQLITE_OK) {
        cause = std::string("account database: ") + sqlite3_errmsg(db);
        return false;
    }
    tableMade_ = true;
    return true;
}

// Looks for a taken name or key before inserting, so that the cause can name the board concerned.
// The UNIQUE columns still back this up: findByKey matches type and blob together, while the table
// refuses a repeated blob under any type, and then SQLite's own text is the cause. The last call
// and nodes in use are not inserted, so they begin at 0 whatever `board` holds.
bool LinkedBoards::add(const LinkedBoard& board, std::string& cause) {
    if (!checkBoard(board, cause) || !ready(cause)) return false;
    if (find(board.name)) {
        cause = "a board named " + board.name + " is registered already";
        return false;
    }
    if (board.key) {
        if (const auto holder = findByKey(*board.key)) {
            cause = "that key is registered already, for the board " + holder->name;
            return false;
        }
    }
    Statement insert(accounts_.database(),
                     "INSERT INTO linked_boards (name, key_type, key_blob, key_comment, nodes,"
                     " sysop_level, rlogin_addresses, rlogin_secret_hash, added)"
                     " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)");
    if (!insert.ok()) {
        cause = std::string("account database: ") + sqlite3_errmsg(accounts_.database());
        return false;
    }
    insert.bind(1, board.name);
    // Bound with or without a key: an unbound parameter is NULL, which this NOT NULL column
    // refuses, and the column's default applies only when an insert leaves the column out.
    insert.bind(4, board.key ? std::string_view(board.key->comment) : "");
    // Without a key both parameters stay unbound and are stored as NULL. Empty strings would make
    // the second keyless board break the UNIQUE blob.
    if (board.key) {
        insert.bind(2, board.key->type);
        insert.bind(3, board.key->blob);
    }
    insert.bind(5, board.nodes);
    insert.bind(6, board.sysopLevel);
    insert.bind(7, joinWords(board.rloginAddresses));
    insert.bind(8, board.rloginSecretHash);
    insert.bind(9, board.added);
    if (insert.step() == SQLITE_DONE) return true;
    cause = std::string("account database: ") + sqlite3_errmsg(accounts_.database());
    return false;
}

bool LinkedBoards::remove(std::string_view name, std::string& cause) {
    if (!ready(cause)) return false;
    Statement erase(accounts_.database(), "DELETE FROM linked_boards WHERE name = ?1");
    if (erase.ok()) erase.bind(1, name);
    if (!erase.ok() || erase.step() != SQLITE_DONE) {
        cause = std::string("account database: ") + sqlite3_errmsg(accounts_.database());
        return false;
    }
    // Deleting nothing is a success to SQLite, so the count of changed rows tells an unknown name
    // from a removed board.
    if (sqlite3_changes(accounts_.database()) == 0) {
        cause = "no board named " + std::string(name) + " is registered";
        return false;
    }
    return true;
}

std::vector<LinkedBoard> LinkedBoards::list() {
    std::string cause;
    if (!ready(cause)) return {};
    Statement select(accounts_.database(), std::string(COLUMNS) + " ORDER BY name");
    return readBoards(select);
}

// The column's NOCASE applies to the comparison, so "ALPHA" finds "Alpha", and its UNIQUE means
// one row at most. A database failure also gives none.
std::optional<LinkedBoard> LinkedBoards::find(std::string_view name) {
    std::string cause;
    if (!ready(cause)) return std::nullopt;
    Statement select(accounts_.database(), std::string(COLUMNS) + " WHERE name = ?1");
    if (select.ok()) select.bind(1, name);
    std::vector<LinkedBoard> found = readBoards(select);
    if (found.empty()) return std::nullopt;
    return found.front();
}

// Type and blob must both match exactly; the comment plays no part.
std::optional<LinkedBoard> LinkedBoards::findByKey(const SshPublicKey& key) {
    std::string cause;
    if (!ready(cause)) return std::nullopt;
    Statement select(accounts_.database(),
                     std::string(COLUMNS) + " WHERE key_type = ?1 AND key_blob = ?2");
    if (select.ok()) {
        select.bind(1, key.type);
        select.bind(2, key.blob);
    }
    std::vector<LinkedBoard> found = readBoards(select);
    if (found.empty()) return std::nullopt;
    return found.front();
}

// The addresses of a board share one column, so the whole table is read and compared here. Several
// boards may allow the same address; they come back in name order.
std::vector<LinkedBoard> LinkedBoards::findByAddress(const std::string& address) {
    std::vector<LinkedBoard> found;
    for (LinkedBoard& board : list()) {
        for (const std::string& allowed : board.rloginAddresses) {
            if (allowed == address) {
                found.push_back(std::move(board));
                // The board has just been moved from, its address list included, so the inner loop
                // must not go on. Leaving it also keeps a board from being added twice.
                break;
            }
        }
    }
    return found;
}

// Returns nothing: an unknown name changes no row, and a database failure goes unreported.
void LinkedBoards::recordCall(std::string_view name, int64_t now, int inUse) {
    std::string cause;
    if (!ready(cause)) return;
    Statement update(accounts_.database(),
                     "UPDATE linked_boards SET last_call = ?2, in_use = ?3 WHERE name = ?1");
    if (!update.ok()) return;
    update.bind(1, name);
    update.bind(2, now);
    update.bind(3, inUse);
    update.step();
}

// Leaves last_call as it is, so a change in the nodes in use does not count as a new call.
void LinkedBoards::recordInUse(std::string_view name, int inUse) {
    std::string cause;
    if (!ready(cause)) return;
    Statement update(accounts_.database(), "UPDATE linked_boards SET in_use = ?2 WHERE name = ?1");
    if (!update.ok()) return;
    update.bind(1, name);
    update.bind(2, inUse);
    update.step();
}

void LinkedBoards::clearInUse() {
    std::string cause;
    if (!ready(cause)) return;
    // The condition leaves rows already at 0 unwritten.
    sqlite3_exec(accounts_.database(), "UPDATE linked_boards SET in_use = 0 WHERE in_use != 0",
                 nullptr, nullptr, nullptr);
}

}  // namespace server
