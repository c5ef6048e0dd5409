// The login desk's check of a linked board's rlogin secret: a password check in all but the
// account, with the same workers and the same failed-login throttle of the address.
#include "board/accounts/LoginDesk.h"

#include "board/accounts/AccountStore.h"
#include "board/accounts/SecretWipe.h"

namespace server {

void LoginDesk::checkLinkSecret(const std::string& address,
                                std::vector<std::pair<std::string, std::string>> hashes,
                                std::string secret, SecretDone done) {
    if (throttled(address)) {
        wipe(secret);
        logRefused(address, "rlogin", "throttled");
        asio::post(board_.io, [done = std::move(done)] { done(""); });
        return;
    }
    offLoop(
        address,
        [hashes = std::move(hashes), secret = std::move(secret)]() mutable {
            std::string matched;
            for (const auto& [name, hash] : hashes) {
                if (matched.empty() && verifyPassword(hash, secret)) matched = name;
            }
            wipe(secret);
            return matched;
        },
        [this, address, done = std::move(done)](const std::string& matched) {
            if (matched.empty()) {
                addressFailures_.failed(address, now());
            } else {
                addressFailures_.succeeded(address);
            }
            done(matched);
        });
}

}  // namespace server
