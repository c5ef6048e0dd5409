// The board's side of every login, whatever the transport: the account database, the
// failed-login throttle of each address, password checks and hashes on the worker threads, and
// whether a user-ID is on already. The login dialogue of each caller asks it.
#pragma once

#include "platform/server/AccountStore.h"
#include "platform/server/LoginThrottle.h"

#include <functional>
#include <optional>
#include <string>

namespace server {

class Switchboard;

class LoginDesk {
public:
    explicit LoginDesk(Switchboard& switchboard);

    // True while the address is refused for its failed logins.
    bool throttled(const std::string& address);

    // Checks `password` for `userId` on a worker thread; `done(match, account)` follows on the
    // event loop. A failed check counts against the address whether or not anyone still waits
    // for the answer; an unknown user-ID costs as much as a wrong password.
    void checkPassword(const std::string& address, const std::string& userId, std::string password,
                       std::function<void(bool match, const std::optional<Account>&)> done);
    // True when a logged-on caller already uses this user-ID (case folded).
    bool userOnline(const std::string& userId) const;
    // A caller from `address` is in as `userId`: the address's failures are forgotten and the
    // logon is recorded.
    void loggedOn(const std::string& address, const std::string& userId);

    bool signupEnabled() const;
    bool userIdTaken(const std::string& userId);
    // Signup, in two steps: the password's hash is made on a worker thread and `done(hash)`
    // follows on the event loop (an empty hash when it could not be made); then, if the caller
    // is still there, finishSignup makes the account and records its first logon. False with
    // `cause` (for the caller) when the account cannot be made.
    void startSignup(const std::string& address, std::string password,
                     std::function<void(std::string hash)> done);
    bool finishSignup(const std::string& userId, const std::string& hash, std::string& cause);

private:
    int64_t now() const;

    Switchboard& switchboard_;
    LoginThrottle addressFailures_;
};

}  // namespace server
