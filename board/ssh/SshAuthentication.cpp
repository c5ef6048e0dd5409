// An SSH caller's authentication, the part of SshConnection that asks the board: passwords
// (plain and keyboard-interactive) and public keys of accounts, or the user name `new` for a
// signup. Authentication is read as libssh messages rather than through its server callbacks:
// a password's answer must wait for the board's worker threads, and only a held message can be
// answered later; the connection then reports nothing until the answer is back. Some of libssh's
// message getters are marked deprecated in favour of those synchronous callbacks; they are the
// only way to an asynchronous answer.
#include "board/ssh/SshConnection.h"

#include <libssh/libssh.h>
#include <libssh/server.h>
#include <strings.h>
#include "board/CallerTexts.h"
#include "board/accounts/LinkedBoards.h"

namespace server {
namespace {

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
const char* messagePassword(ssh_message message) {
    return ssh_message_auth_password(message);
}
ssh_key messagePublicKey(ssh_message message) {
    return ssh_message_auth_pubkey(message);
}
ssh_publickey_state_e messageKeyState(ssh_message message) {
    return ssh_message_auth_publickey_state(message);
}
#pragma GCC diagnostic pop

bool isNewUser(const char* user) {
    return user != nullptr && strcasecmp(user, "new") == 0;
}

}  // namespace

bool SshConnection::handleAuthentication(ssh_message message) {
    if (phase_ != Phase::Authenticating) return refuse(message);
    if (++authRequests_ > MAX_AUTH_REQUESTS) {
        end("ssh: too many authentication requests", callerText(CallerText::TooManyFailures));
        return false;
    }
    const char* user = ssh_message_auth_user(message);
    const std::string userId = user ? user : "";
    const int method = ssh_message_subtype(message);
    if (isNewUser(user)) {
        if (method == SSH_AUTH_METHOD_NONE && gate_.signupEnabled()) {
            loggedIn(message, TransportLogin::Kind::Signup, "");
        } else if (!gate_.signupEnabled()) {
            end("signup closed", callerText(CallerText::SignupClosed));
        } else {
            ssh_message_reply_default(message);
        }
        return false;
    }
    if (method == SSH_AUTH_METHOD_PASSWORD) {
        const char* password = messagePassword(message);
        checkPassword(message, userId, password ? password : "");
        return heldMessage_ == message;
    }
    if (method == SSH_AUTH_METHOD_INTERACTIVE) {
        if (!ssh_message_auth_kbdint_is_response(message)) {
            kbdintUserId_ = userId;
            const char* prompts[] = {callerText(CallerText::PromptPassword)};
            char echo[] = {0};
            ssh_message_auth_interactive_request(message, "", "", 1, prompts, echo);
            return false;
        }
        if (ssh_userauth_kbdint_getnanswers(session_) != 1) {
            ssh_message_reply_default(message);
            return false;
        }
        const char* answer = ssh_userauth_kbdint_getanswer(session_, 0);
        checkPassword(message, kbdintUserId_, answer ? answer : "");
        return heldMessage_ == message;
    }
    if (method == SSH_AUTH_METHOD_PUBLICKEY) {
        SshPublicKey key;
        const ssh_publickey_state_e state = messageKeyState(message);
        if (!exportPublicKey(messagePublicKey(message), key) ||
            (state != SSH_PUBLICKEY_STATE_NONE && state != SSH_PUBLICKEY_STATE_VALID)) {
            ssh_message_reply_default(message);
            return false;
        }
        checkKey(message, userId, key, state == SSH_PUBLICKEY_STATE_VALID);
        return true;
    }
    ssh_message_reply_default(message);  // "none" for an account, and methods not offered
    return false;
}

// The board's answers come back to this connection's own thread, as long as it is there.
template <class Answer>
auto SshConnection::onOwnThread(Answer answer) {
    return [weak = weak_from_this(), executor = socket_.get_executor(),
            answer = std::move(answer)](auto... values) {
        asio::post(executor, [weak, answer, values...] {
            if (auto self = weak.lock()) answer(*self, values...);
        });
    };
}

// Asks the board whether the key is the account's; the message waits for the answer.
void SshConnection::checkKey(ssh_message message, const std::string& userId,
                             const SshPublicKey& key, bool signedWithKey) {
    heldMessage_ = message;
    gate_.checkKey(address_, userId, key, signedWithKey,
                   onOwnThread([signedWithKey](SshConnection& self, const std::string& holder,
                                               bool throttled) {
                       self.keyChecked(signedWithKey, holder, throttled);
                   }));
}

// The board's answer to a key: not the account's, or the client may sign with it, or it has
// signed and is in (unless its address is refused).
void SshConnection::keyChecked(bool signedWithKey, const std::string& holder, bool throttled) {
    ssh_message message = answerHeld();
    if (message == nullptr) return;
    if (holder.empty()) {
        ssh_message_reply_default(message);
    } else if (!signedWithKey) {
        ssh_message_auth_reply_pk_ok_simple(message);  // the client may sign with it
    } else if (throttled) {
        ssh_message_free(message);
        end("throttled", callerText(CallerText::Throttled));
        return;
    } else {
        const bool link = holder.starts_with(DOOR_LINK_USER_PREFIX);
        loggedIn(message, link ? TransportLogin::Kind::DoorLink : TransportLogin::Kind::Account,
                 holder);
    }
    ssh_message_free(message);
    schedulePump();
}

void SshConnection::checkPassword(ssh_message message, const std::string& userId,
                                  std::string password) {
    heldMessage_ = message;
    gate_.checkPassword(
        address_, userId, std::move(password),
        onOwnThread([](SshConnection& self, int wait) { self.slowedBy(wait); }),
        onOwnThread([](SshConnection& self, SshGate::PasswordVerdict verdict,
                       const std::string& holder) { self.passwordChecked(verdict, holder); }));
}

void SshConnection::slowedBy(int wait) {
    if (wait <= 0 || life_.ended() || heldMessage_ == nullptr) return;
    banner(callerText(CallerText::CheckSlowed, std::to_string(wait)));
}

// The message that waited for the board's answer, or null when the connection ended meanwhile:
// it held its channel until then, so callers who hang up cannot pile up checks, and its end is
// reported now.
ssh_message SshConnection::answerHeld() {
    ssh_message message = heldMessage_;
    heldMessage_ = nullptr;
    if (!life_.ended()) return message;
    if (message) ssh_message_free(message);
    reportEnd();
    return nullptr;
}

// A text that ssh clients show while the caller authenticates.
void SshConnection::banner(const std::string& text) {
    ssh_string shown = ssh_string_from_char((text + "\r\n").c_str());
    if (shown == nullptr) return;
    ssh_send_issue_banner(session_, shown);
    ssh_string_free(shown);
}

// The board's answer to a password.
void SshConnection::passwordChecked(SshGate::PasswordVerdict verdict, const std::string& userId) {
    ssh_message message = answerHeld();
    if (message == nullptr) return;
    if (verdict == SshGate::PasswordVerdict::Throttled) {
        ssh_message_free(message);
        end("throttled", callerText(CallerText::Throttled));
        return;
    }
    if (verdict == SshGate::PasswordVerdict::Right) {
        loggedIn(message, TransportLogin::Kind::Account, userId);
    } else if (++passwordFailures_ >= MAX_PASSWORD_FAILURES) {
        ssh_message_free(message);
        end("too many failed logins", callerText(CallerText::TooManyFailures));
        return;
    } else {
        ssh_message_reply_default(message);
    }
    ssh_message_free(message);
    schedulePump();
}

void SshConnection::loggedIn(ssh_message message, TransportLogin::Kind kind,
                             const std::string& userId) {
    login_.kind = kind;
    login_.userId = userId;
    phase_ = Phase::Authenticated;
    ssh_message_auth_reply_success(message, 0);
}

}  // namespace server
