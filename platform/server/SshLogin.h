// The board's answers to SSH authentication, through the login desk that every transport
// shares: the same accounts, the same failed-login throttle per address, the same worker
// threads for Argon2id; public keys from the account database.
#pragma once

#include "platform/server/SshGate.h"

namespace server {

class Switchboard;

class SshLogin : public SshGate {
public:
    explicit SshLogin(Switchboard& switchboard) : switchboard_(switchboard) {}

    bool signupEnabled() const override;
    bool throttled(const std::string& address) override;
    std::string keyHolder(const std::string& userId, const SshPublicKey& key) override;
    int checkPassword(const std::string& address, const std::string& userId, std::string password,
                      PasswordDone done) override;

private:
    Switchboard& switchboard_;
};

}  // namespace server
