// SSH logins checked by the login desk and the account database, and logged as telnet's are.
#include "board/ssh/SshLogin.h"

#include "board/accounts/LinkedBoards.h"
#include "board/accounts/SecretWipe.h"
#include "board/loop/EventLog.h"

#include <strings.h>

namespace server {

bool SshLogin::signupEnabled() const {
    return desk_.signupEnabled();
}

bool SshLogin::throttled(const std::string& address) {
    if (!desk_.throttled(address)) return false;
    desk_.logRefused(address, "login", "throttled");
    return true;
}

// A door link ("door:NAME") is in only with the key registered for NAME; the name is the
// registration's, as stored. Any other key is refused and logged, saying whose it is.
std::string SshLogin::linkHolder(const std::string& address, const std::string& userId,
                                 const SshPublicKey& key) {
    LinkedBoards boards(accounts_);
    const std::string claimed = userId.substr(DOOR_LINK_USER_PREFIX.size());
    const std::optional<LinkedBoard> holder = boards.findByKey(key);
    if (holder && strcasecmp(holder->name.c_str(), claimed.c_str()) == 0)
        return std::string(DOOR_LINK_USER_PREFIX) + holder->name;
    const std::string why = holder ? "its key is registered for the board " + holder->name
                                   : "its key " + keyFingerprint(key) + " is not registered";
    desk_.logRefused(address, "door link of board " + logSafe(claimed), why);
    return "";
}

std::string SshLogin::keyHolder(const std::string& userId, const SshPublicKey& key) {
    const std::optional<Account> account = accounts_.find(userId);
    if (!account) return "";
    for (const AuthorizedKey& held : accounts_.sshKeys(account->userId)) {
        if (held.key.type == key.type && held.key.blob == key.blob) return account->userId;
    }
    return "";
}

void SshLogin::checkKey(const std::string& address, const std::string& userId,
                        const SshPublicKey& key, bool signedWithKey, KeyDone done) {
    asio::post(io_, [this, address, userId, key, signedWithKey, done = std::move(done)] {
        const std::string holder = userId.starts_with(DOOR_LINK_USER_PREFIX)
                                       ? linkHolder(address, userId, key)
                                       : keyHolder(userId, key);
        done(holder, signedWithKey && !holder.empty() && throttled(address));
    });
}

// A throttled address is refused before any check runs, so it costs neither a hash nor a
// failure of the user-ID.
void SshLogin::checkPassword(const std::string& address, const std::string& userId,
                             std::string password, Waiting waiting, PasswordDone done) {
    asio::post(io_, [this, address, userId, password = std::move(password),
                     waiting = std::move(waiting), done = std::move(done)]() mutable {
        if (throttled(address)) {
            wipe(password);
            done(PasswordVerdict::Throttled, "");
            return;
        }
        const int wait = desk_.checkPassword(
            address, userId, std::move(password),
            [this, address, userId, done = std::move(done)](LoginDesk::Verdict verdict,
                                                            const std::optional<Account>& account) {
                switch (verdict) {
                case LoginDesk::Verdict::Right:
                    done(PasswordVerdict::Right, account->userId);
                    return;
                case LoginDesk::Verdict::Throttled:
                    desk_.logRefused(address, "login", "throttled");
                    done(PasswordVerdict::Throttled, "");
                    return;
                case LoginDesk::Verdict::Wrong:
                    logEvent("failed SSH login user " + logSafe(userId) + " from " + address);
                    done(PasswordVerdict::Wrong, "");
                    return;
                }
            });
        waiting(wait);
    });
}

}  // namespace server
