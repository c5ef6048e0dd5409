// The board's side of every login, whatever the transport: the account database, the
// failed-login throttle of each address and the slowing of each user-ID, the signup limits,
// password checks and hashes on the worker threads, and whether a user-ID is on already. The
// login dialogue of each caller asks it.
#pragma once

#include "board/BoardConfig.h"
#include "board/accounts/AccountStore.h"
#include "board/accounts/LoginThrottle.h"
#include "board/accounts/PasswordWorkers.h"
#include "board/accounts/SlowedChecks.h"
#include "board/loop/Asio.h"
#include "board/loop/CallLog.h"
#include "board/loop/Clock.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace server {

class LoginDesk {
public:
    // What the desk works with, all of it the board's: the event loop that the desk is used on
    // and answers on, the settings, clock, call log, accounts and password workers, and whether a
    // logged-on caller uses a user-ID.
    struct Board {
        asio::io_context& io;
        Clock& clock;
        const BoardConfig& config;
        CallLog& callLog;
        AccountStore& accounts;
        PasswordWorkers& workers;
        std::function<bool(const std::string& userId)> userOnline;
    };

    explicit LoginDesk(Board board);
    ~LoginDesk();

    // True while the address is refused for its failed logins.
    bool throttled(const std::string& address);

    // A linked board's rlogin secret against the Argon2id hashes of the boards that dial from
    // `address` (name, hash), on a password worker as a password is checked; `done(name)`
    // follows on the event loop with the board whose secret it is, or empty. A throttled
    // address is refused before any check runs; a wrong secret counts as a failed login of the
    // address, a right one takes its failures back (LinkSecretCheck.cpp).
    using SecretDone = std::function<void(const std::string& board)>;
    void checkLinkSecret(const std::string& address,
                         std::vector<std::pair<std::string, std::string>> hashes,
                         std::string secret, SecretDone done);
    // Logs "WHAT refused from ADDRESS: WHY" ("login", "throttled") through the board's call log,
    // so an address refused again and again writes one line a minute.
    void logRefused(const std::string& address, const std::string& what, const std::string& why);

    enum class Verdict : uint8_t {
        Right,      // the account's password: `account` holds the account
        Wrong,      // a wrong password or an unknown user-ID (they cost and read alike)
        Throttled,  // the address was refused before the check could run
    };
    using CheckDone = std::function<void(Verdict, const std::optional<Account>& account)>;

    // Checks `password` for `userId` on a worker thread; `done` follows on the event loop. Checks
    // in flight count against the address's failed-login limit from when they start: an address
    // runs at most as many checks at once as failures it has left, and further ones wait for
    // those to end (so parallel connections cannot run past the limit, while parallel right
    // logins are only served in turn). A failed check counts against the address whether or not
    // anyone still waits for the answer; a right one takes back the failures of the address and
    // the user-ID. The user-ID's failures count from the start of each check. While the user-ID
    // is slowed after many failures from any address, and until the checks that lined up then
    // have had their turn, its checks run one at a time, each slowLoginSeconds after the one
    // before ended (SlowedChecks). Returns the seconds the check is expected to wait before it
    // runs: 0, or slowLoginSeconds for itself and for each slowed check before it.
    int checkPassword(const std::string& address, const std::string& userId, std::string password,
                      CheckDone done);
    // The account of `userId` (case folded), if there is one.
    std::optional<Account> account(const std::string& userId);
    // True when a logged-on caller already uses this user-ID (case folded).
    bool userOnline(const std::string& userId) const;
    // A caller is in as `userId`: the logon is recorded.
    void loggedOn(const std::string& userId);

    bool signupEnabled() const;
    // Why no account may be made from `address` now, as a line for the caller (CR ended); empty
    // when one may.
    std::string signupRefusal(const std::string& address);
    bool userIdTaken(const std::string& userId);
    // Signup, in two steps: the password's hash is made on a worker thread and `done(hash)`
    // follows on the event loop (an empty hash when it could not be made); the signup counts
    // against the limits from here. Then, if the caller is still there, finishSignup makes the
    // account and records its first logon; false with `cause` (for the caller) when it cannot.
    void startSignup(const std::string& address, std::string password,
                     std::function<void(std::string hash)> done);
    bool finishSignup(const std::string& userId, const std::string& hash, std::string& cause);

private:
    struct Check {
        std::string address;
        std::string userId;
        std::string password;  // wiped after use
        CheckDone done;
    };
    struct AddressChecks {
        int running = 0;            // checks on the workers
        std::deque<Check> waiting;  // checks beyond the failures the address has left
    };

    int64_t now() const;
    void admit(Check check);
    void verify(Check check);
    void startWaiting(const std::string& address);

    // Runs `work` on a password worker, in turn with the work of other addresses than
    // `address`, and then `done(result)` back on the loop. The loop counts the work as pending
    // until `done` has run.
    template <class Work, class Done>
    void offLoop(const std::string& address, Work work, Done done) {
        board_.workers.post(address, [&io = board_.io, guard = asio::make_work_guard(board_.io),
                                      work = std::move(work), done = std::move(done)]() mutable {
            auto result = work();
            asio::post(io, [guard = std::move(guard), done = std::move(done),
                            result = std::move(result)]() mutable { done(std::move(result)); });
        });
    }

    Board board_;
    LoginThrottle addressFailures_;
    LoginThrottle accountFailures_;  // by user-ID in lower case, whatever the address
    SignupLimit signups_;
    SlowedChecks slowedChecks_;  // the checks of slowed user-IDs, one at a time each
    std::unordered_map<std::string, AddressChecks> checks_;  // by address, while any runs
};

}  // namespace server
