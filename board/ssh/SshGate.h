// What an SSH connection asks of the board while its caller authenticates: the board decides
// about signups, throttled addresses, public keys and passwords; the connection only carries
// the questions and answers over the protocol. A connection may ask from the thread it runs on
// (an I/O thread); the board answers from its event loop, never from inside the call, and the
// connection takes each answer back to its own thread.
#pragma once

#include "board/accounts/SshPublicKeyText.h"

#include <cstdint>
#include <functional>
#include <string>

namespace server {

class SshGate {
public:
    virtual ~SshGate() = default;

    // Whether `ssh new@board` may open the signup dialogue: a setting of the board that does not
    // change while it runs, so it is answered at once on any thread.
    virtual bool signupEnabled() const = 0;

    // Whether `key` is one of the keys of account `userId`: `done(holder, throttled)` with the
    // account's user-ID as stored (empty when there is no such account or it has no such key)
    // and, when the client has signed with the key (`signed`) and it is the account's, whether
    // the address is refused for its failed logins. For a door link's user name ("door:NAME",
    // DOOR_LINK_USER_PREFIX) the holder is "door:" and the name as registered, when `key` is
    // the one registered for that name.
    using KeyDone = std::function<void(const std::string& holder, bool throttled)>;
    virtual void checkKey(const std::string& address, const std::string& userId,
                          const SshPublicKey& key, bool signedWithKey, KeyDone done) = 0;

    enum class PasswordVerdict : uint8_t {
        Right,      // the account's password; `userId` is the account's user-ID as stored
        Wrong,      // a wrong password or an unknown user-ID (which take as long)
        Throttled,  // the address is refused for its failed logins: no check ran
    };
    using PasswordDone = std::function<void(PasswordVerdict, const std::string& userId)>;
    // The seconds the check waits before it runs: 0, or more for a user-ID that has had many
    // failed logins, for the caller to be told.
    using Waiting = std::function<void(int seconds)>;

    // Checks `password` off the event loop: `waiting` first, then `done`. A failure counts
    // against the address even when nobody waits for the answer.
    virtual void checkPassword(const std::string& address, const std::string& userId,
                               std::string password, Waiting waiting, PasswordDone done) = 0;
};

}  // namespace server
