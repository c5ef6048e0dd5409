// The login desk: account look-ups and the throttle on the loop, Argon2id work on the workers.
#include "platform/server/LoginDesk.h"

#include "platform/server/PasswordInput.h"
#include "platform/server/Switchboard.h"

namespace server {

// Answers login and signup questions from the switchboard's accounts, settings and clock, and
// keeps the failure count of each address. Password work is split in two: a first function that
// handles only its own strings goes to offLoop(), and a second takes the result and touches the
// shared state. A signup needs startSignup() first, whose hash is then given to finishSignup().
LoginDesk::LoginDesk(Switchboard& switchboard)
    : switchboard_(switchboard),
      addressFailures_(switchboard.config().failedLoginsPerAddress,
                       switchboard.config().failedLoginWindowSeconds,
                       switchboard.config().throttleSeconds) {}

int64_t LoginDesk::now() const {
    return switchboard_.clock().epochSeconds();
}

bool LoginDesk::throttled(const std::string& address) {
    return !addressFailures_.allowed(address, now());
}

void LoginDesk::checkPassword(const std::string& address, const std::string& userId,
                              std::string password,
                              std::function<void(bool, const std::optional<Account>&)> done) {
    std::optional<Account> account = switchboard_.accounts().find(userId);
    // An unknown user-ID is checked against a dummy hash, so that it takes the same hashing work
    // as a known one.
    std::string hash = account ? account->passwordHash : dummyHash();
    switchboard_.offLoop(
        [hash = std::move(hash), password = std::move(password)]() mutable {
            const bool match = verifyPassword(hash, password);
            wipe(password);
            return match;
        },
        [this, address, account = std::move(account), done = std::move(done)](bool match) {
            // A match alone is not enough: without an account it could only be the dummy hash that
            // matched, and that counts as a failure.
            if (!match || !account) addressFailures_.failed(address, now());
            done(match && account, account);
        });
}

bool LoginDesk::userOnline(const std::string& userId) const {
    return switchboard_.userOnline(userId);
}

void LoginDesk::loggedOn(const std::string& address, const std::string& userId) {
    // Forgets the address's failures only once the caller is really in, not at the password match.
    addressFailures_.succeeded(address);
    switchboard_.accounts().recordLogon(userId, now());
}

bool LoginDesk::signupEnabled() const {
    return switchboard_.config().signupEnabled;
}

bool LoginDesk::userIdTaken(const std::string& userId) {
    return switchboard_.accounts().find(userId).has_value();
}

void LoginDesk::startSignup(const std::string&, std::string password,
                            std::function<void(std::string)> done) {
    switchboard_.offLoop(
        [password = std::move(password)]() mutable {
            std::string hash = hashPassword(password);
            wipe(password);
            return hash;
        },
        std::move(done));
}

bool LoginDesk::finishSignup(const std::string& userId, const std::string& hash,
                             std::string& cause) {
    // Set beforehand because an empty hash short-circuits the test below, and create() then never
    // runs to give a cause.
    cause = "the password could not be stored";
    if (hash.empty() || !switchboard_.accounts().create(userId, hash, {}, cause)) return false;
    switchboard_.accounts().recordLogon(userId, now());
    return true;
}

}  // namespace server
