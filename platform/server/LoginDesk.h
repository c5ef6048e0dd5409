// The board's side of every login, whatever the transport: the account database, the
// failed-login throttle of each address and the slowing of each user-ID, the signup limits,
// password checks and hashes on the worker threads, and whether a user-ID is on already. The
// login dialogue of each caller asks it.
#pragma once

#include "platform/server/AccountStore.h"
#include "platform/server/Clock.h"
#include "platform/server/LoginThrottle.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace server {

class Switchboard;

class LoginDesk {
public:
    explicit LoginDesk(Switchboard& switchboard);
    ~LoginDesk();

    // True while the address is refused for its failed logins.
    bool throttled(const std::string& address);

    // Checks `password` for `userId` on a worker thread; `done(match, account)` follows on the
    // event loop. The check counts as a failure of the address and of the user-ID when it
    // starts, so checks in flight count too; a right password takes back the failures of both.
    // An unknown user-ID costs as much as a wrong password. Returns the seconds the check waits
    // before it runs: 0, or slowLoginSeconds while the user-ID is slowed after many failures
    // from any address.
    int checkPassword(const std::string& address, const std::string& userId, std::string password,
                      std::function<void(bool match, const std::optional<Account>&)> done);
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
    int64_t now() const;
    void verify(const std::string& address, const std::string& userId, std::string password,
                std::function<void(bool, const std::optional<Account>&)> done);

    Switchboard& switchboard_;
    LoginThrottle addressFailures_;
    LoginThrottle accountFailures_;  // by user-ID in lower case, whatever the address
    SignupLimit signups_;
    uint64_t nextWait_ = 0;
    std::map<uint64_t, std::unique_ptr<Clock::Alarm>> waits_;  // slowed checks not yet begun
};

}  // namespace server
