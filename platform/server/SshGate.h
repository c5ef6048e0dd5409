// What an SSH connection asks of the board while its caller authenticates: the board decides
// about signups, throttled addresses, public keys and passwords; the connection only carries
// the questions and answers over the protocol.
#pragma once

#include "platform/server/SshPublicKeyText.h"

#include <cstdint>
#include <functional>
#include <string>

namespace server {

class SshGate {
public:
    virtual ~SshGate() = default;

    // Whether `ssh new@board` may open the signup dialogue.
    virtual bool signupEnabled() const = 0;
    // True while the address is refused for its failed logins.
    virtual bool throttled(const std::string& address) = 0;
    // The account's user-ID as stored when `key` is one of the keys of account `userId`;
    // empty when there is no such account or it has no such key.
    virtual std::string keyHolder(const std::string& userId, const SshPublicKey& key) = 0;
    enum class PasswordVerdict : uint8_t {
        Right,      // the account's password; `userId` is the account's user-ID as stored
        Wrong,      // a wrong password or an unknown user-ID (which take as long)
        Throttled,  // the address was refused before the check could run
    };
    using PasswordDone = std::function<void(PasswordVerdict, const std::string& userId)>;

    // Checks `password` off the event loop; `done` follows later from the loop (never from
    // inside this call). A failure counts against the address even when nobody waits for the
    // answer. Returns the seconds the check waits before it runs (0, or more for a user-ID that
    // has had many failed logins), for the caller to be told.
    virtual int checkPassword(const std::string& address, const std::string& userId,
                              std::string password, PasswordDone done) = 0;
};

}  // namespace server
