// The board's answers to SSH authentication, through the login desk that every transport
// shares: the same accounts, the same failed-login throttle per address, the same worker
// threads for Argon2id; public keys from the account database, and the keys of linked boards'
// door links from the registry beside it. Every question is answered on the board's event
// loop, whichever thread asks.
#pragma once

#include "board/accounts/AccountStore.h"
#include "board/accounts/LoginDesk.h"
#include "board/loop/Asio.h"
#include "board/ssh/SshGate.h"

namespace server {

class SshLogin : public SshGate {
public:
    // Answers on `io`, the board's event loop, where `desk` and `accounts` are used.
    SshLogin(asio::io_context& io, LoginDesk& desk, AccountStore& accounts)
        : io_(io), desk_(desk), accounts_(accounts) {}

    bool signupEnabled() const override;
    void checkKey(const std::string& address, const std::string& userId, const SshPublicKey& key,
                  bool signedWithKey, KeyDone done) override;
    void checkPassword(const std::string& address, const std::string& userId, std::string password,
                       Waiting waiting, PasswordDone done) override;

private:
    bool throttled(const std::string& address);
    std::string keyHolder(const std::string& userId, const SshPublicKey& key);
    std::string linkHolder(const std::string& address, const std::string& userId,
                           const SshPublicKey& key);

    asio::io_context& io_;
    LoginDesk& desk_;
    AccountStore& accounts_;
};

}  // namespace server
