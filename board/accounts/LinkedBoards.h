// The boards linked to this one as a hub, kept in the account database: each registered board's
// name (the board part of its callers' user-IDs), the public key its door links log in with
// over SSH, the addresses and the hashed secret it may dial in with by rlogin, its node limit,
// the level at which its callers get the sysop keys, and its last call. A board speaks only for
// the name it is registered under. Used from one thread, like the account store it shares.
#pragma once

#include "board/accounts/AccountStore.h"
#include "board/accounts/SshPublicKeyText.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace server {

inline constexpr std::size_t BOARD_NAME_MAX = 12;  // the board part of a door user-ID
inline constexpr int BOARD_NODES_MAX = 4096;
inline constexpr int BOARD_LEVEL_MAX = 65535;
inline constexpr std::size_t RLOGIN_SECRET_MAX = 64;
// The SSH user name of a door link: this prefix and the board's registered name. Account
// user-IDs hold no ':', so no account can be mistaken for a link or a link for an account.
inline constexpr std::string_view DOOR_LINK_USER_PREFIX = "door:";
// The SSH subsystem a door link asks for; a link is served nothing else.
inline constexpr const char* DOOR_LINK_SUBSYSTEM = "quizmoot-door";

struct LinkedBoard {
    std::string name;                          // as registered; unique regardless of case
    std::optional<SshPublicKey> key;           // the door link's key; none: rlogin only
    int nodes = 1;                             // its callers on at once, 1..BOARD_NODES_MAX
    int sysopLevel = 0;                        // 0: its callers never get the sysop keys
    std::vector<std::string> rloginAddresses;  // numeric addresses; empty: no rlogin
    std::string rloginSecretHash;              // Argon2id of the rlogin secret; empty: none
    int64_t added = 0;                         // seconds since the epoch
    int64_t lastCall = 0;                      // the start of its latest call, 0: never
    int inUse = 0;  // its callers on the running hub, as the hub last recorded it
};

// True when `name` is 1 to 12 letters, digits, '.', '_' and '-', beginning with a letter or a
// digit: a name that is its own board part of a door user-ID. Else false with `why`.
bool validBoardName(std::string_view name, std::string& why);

class LinkedBoards {
public:
    // The registry lives in `accounts`' database, which must be open while this is used.
    explicit LinkedBoards(AccountStore& accounts) : accounts_(accounts) {}

    // Registers a board. False with `cause` for an invalid name, a name or key registered
    // already, an address that is not numeric, or a database failure.
    bool add(const LinkedBoard& board, std::string& cause);
    // Removes a board by its name (case folded); false with `cause` when there is none.
    bool remove(std::string_view name, std::string& cause);
    // Every registered board, by name regardless of case.
    std::vector<LinkedBoard> list();
    // The board registered under `name` (case folded).
    std::optional<LinkedBoard> find(std::string_view name);
    // The board whose door link key is `key`.
    std::optional<LinkedBoard> findByKey(const SshPublicKey& key);
    // The boards that may dial in by rlogin from `address`.
    std::vector<LinkedBoard> findByAddress(const std::string& address);
    // The running hub's record for `bbshost board list`: a call of board `name` has begun at
    // `now` (seconds since the epoch) and `inUse` of its nodes are taken; a call has ended;
    // and, when the hub starts, none are taken.
    void recordCall(std::string_view name, int64_t now, int inUse);
    void recordInUse(std::string_view name, int inUse);
    void clearInUse();

private:
    bool ready(std::string& cause);

    AccountStore& accounts_;
    bool tableMade_ = false;
};

}  // namespace server
