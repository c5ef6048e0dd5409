// The login desk: account look-ups and the throttle on the loop, Argon2id work on the workers.
#include "platform/server/LoginDesk.h"

#include "platform/server/PasswordInput.h"
#include "platform/server/Switchboard.h"

namespace server {

LoginDesk::LoginDesk(Switchboard& board)
    : board_(board),
      addressFailures_(board.config().failedLoginsPerAddress,
                       board.config().failedLoginWindowSeconds, board.config().throttleSeconds) {}

int64_t LoginDesk::now() const {
    return board_.clock().epochSeconds();
}

bool LoginDesk::throttled(const std::string& address) {
    return !addressFailures_.allowed(address, now());
}

void LoginDesk::checkPassword(const std::string& address, const std::string& userId,
                              std::string password,
                              std::function<void(bool, const std::optional<Account>&)> done) {
    std::optional<Account> account = board_.accounts().find(userId);
    std::string hash = account ? account->passwordHash : dummyHash();
    board_.offLoop(
        [hash = std::move(hash), password = std::move(password)]() mutable {
            const bool match = verifyPassword(hash, password);
            wipe(password);
            return match;
        },
        [this, address, account = std::move(account), done = std::move(done)](bool match) {
            if (!match || !account) addressFailures_.failed(address, now());
            done(match && account, account);
        });
}

bool LoginDesk::userOnline(const std::string& userId) const {
    return board_.userOnline(userId);
}

void LoginDesk::loggedOn(const std::string& address, const std::string& userId) {
    addressFailures_.succeeded(address);
    board_.accounts().recordLogon(userId, now());
}

bool LoginDesk::signupEnabled() const {
    return board_.config().signupEnabled;
}

bool LoginDesk::userIdTaken(const std::string& userId) {
    return board_.accounts().find(userId).has_value();
}

void LoginDesk::startSignup(const std::string&, std::string password,
                            std::function<void(std::string)> done) {
    board_.offLoop(
        [password = std::move(password)]() mutable {
            std::string hash = hashPassword(password);
            wipe(password);
            return hash;
        },
        std::move(done));
}

bool LoginDesk::finishSignup(const std::string& userId, const std::string& hash,
                             std::string& cause) {
    cause = "the password could not be stored";
    if (hash.empty() || !board_.accounts().create(userId, hash, {}, cause)) return false;
    board_.accounts().recordLogon(userId, now());
    return true;
}

}  // namespace server
