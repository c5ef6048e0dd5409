// SSH logins checked by the login desk and the account database, and logged as telnet's are.
#include "platform/server/SshLogin.h"

#include "platform/server/EventLog.h"
#include "platform/server/Switchboard.h"

namespace server {

bool SshLogin::signupEnabled() const {
    return switchboard_.desk().signupEnabled();
}

bool SshLogin::throttled(const std::string& address) {
    if (!switchboard_.desk().throttled(address)) return false;
    logEvent("login refused from " + address + ": throttled");
    return true;
}

std::string SshLogin::keyHolder(const std::string& userId, const SshPublicKey& key) {
    const std::optional<Account> account = switchboard_.accounts().find(userId);
    if (!account) return "";
    for (const AuthorizedKey& held : switchboard_.accounts().sshKeys(account->userId)) {
        if (held.key.type == key.type && held.key.blob == key.blob) return account->userId;
    }
    return "";
}

int SshLogin::checkPassword(const std::string& address, const std::string& userId,
                            std::string password, PasswordDone done) {
    return switchboard_.desk().checkPassword(
        address, userId, std::move(password),
        [address, userId, done = std::move(done)](LoginDesk::Verdict verdict,
                                                  const std::optional<Account>& account) {
            switch (verdict) {
            case LoginDesk::Verdict::Right:
                done(PasswordVerdict::Right, account->userId);
                return;
            case LoginDesk::Verdict::Throttled:
                logEvent("login refused from " + address + ": throttled");
                done(PasswordVerdict::Throttled, "");
                return;
            case LoginDesk::Verdict::Wrong:
                logEvent("failed SSH login user " + logSafe(userId) + " from " + address);
                done(PasswordVerdict::Wrong, "");
                return;
            }
        });
}

}  // namespace server
