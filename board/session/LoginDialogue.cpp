// The login and signup dialogue. Password checks and hashes run on the board's worker threads;
// the result comes back to the loop, where the caller may have hung up in the meantime. The
// session holds its channel until then (working() says so), so hung-up callers cannot pile up
// work for the workers.
#include "board/session/LoginDialogue.h"

#include "board/accounts/AccountStore.h"
#include "board/accounts/LoginDesk.h"
#include "board/admin/PasswordInput.h"
#include "board/loop/EventLog.h"

#include <strings.h>

namespace server {
namespace {

constexpr const char* PROMPT_USER_ID = "User-ID (or NEW): ";
constexpr const char* PROMPT_PASSWORD = "Password: ";
constexpr const char* PROMPT_NEW_USER_ID = "Choose a user-ID (3 to 29 letters, digits, . _ -): ";
constexpr const char* PROMPT_NEW_PASSWORD = "Choose a password (8 or more characters): ";
constexpr const char* PROMPT_NEW_PASSWORD_AGAIN = "Type the password again: ";

// User-IDs hold no spaces, so spaces typed around one are dropped.
void trimSpaces(std::string& text) {
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) {
        text.clear();
        return;
    }
    text = text.substr(first, text.find_last_not_of(' ') - first + 1);
}

}  // namespace

const LoginDialogue::StepEntry LoginDialogue::STEPS[] = {
    {Step::UserId, &LoginDialogue::onUserId},
    {Step::Password, &LoginDialogue::onPassword},
    {Step::Verifying, &LoginDialogue::onBusy},
    {Step::NewUserId, &LoginDialogue::onNewUserId},
    {Step::NewPassword, &LoginDialogue::onNewPassword},
    {Step::NewPasswordAgain, &LoginDialogue::onNewPasswordAgain},
    {Step::Creating, &LoginDialogue::onBusy},
};

void LoginDialogue::begin(const std::string& boardName, const TransportLogin& transport) {
    std::string greeting = "\r\x1b[1;36m" + boardName + "\x1b[0m\r";
    const bool asks = transport.kind == TransportLogin::Kind::None;
    userIdGiven_ = !asks;
    if (asks && desk_.signupEnabled()) greeting += "New here? Type NEW to sign up.\r";
    context_.show(greeting + "\r");
    switch (transport.kind) {
    case TransportLogin::Kind::None:
        promptUserId();
        break;
    case TransportLogin::Kind::Signup:
        beginSignup();
        break;
    case TransportLogin::Kind::Account:
        enterLoggedIn(transport.userId);
        break;
    }
}

// The transport has checked the caller's password or key: the same rules as after a typed
// login follow, except that a user-ID already on ends the call (there is no prompt to go back
// to).
void LoginDialogue::enterLoggedIn(const std::string& userId) {
    const std::optional<Account> account = desk_.account(userId);
    if (!account) {
        context_.hangUp("That account is gone.\r", "account gone");
        return;
    }
    if (desk_.userOnline(account->userId)) {
        context_.hangUp("That user-ID is already logged on.\r", "already logged on");
        return;
    }
    desk_.loggedOn(account->userId);
    context_.holdOutputForWrites();
    context_.loggedOn(account->userId, account->keys);
}

void LoginDialogue::beginSignup() {
    if (!desk_.signupEnabled()) {
        context_.show("New-user signup is closed on this board.\r");
        promptUserId();
        return;
    }
    if (refuseSignup()) return;
    step_ = Step::NewUserId;
    context_.show(PROMPT_NEW_USER_ID);
}

void LoginDialogue::line(std::string text) {
    for (const StepEntry& entry : STEPS) {
        if (entry.step == step_) {
            (this->*entry.handle)(text);
            break;
        }
    }
    wipe(text);  // the line may have been a password
}

void LoginDialogue::promptUserId() {
    step_ = Step::UserId;
    context_.setEcho(LineEditor::Echo::Plain);
    context_.show(PROMPT_USER_ID);
}

void LoginDialogue::promptPassword(const char* prompt, Step step) {
    step_ = step;
    context_.setEcho(LineEditor::Echo::Masked);
    context_.show(prompt);
}

void LoginDialogue::onBusy(std::string&) {}

void LoginDialogue::onUserId(std::string& text) {
    trimSpaces(text);
    if (text.empty()) {
        promptUserId();
        return;
    }
    userIdGiven_ = true;
    if (strcasecmp(text.c_str(), "NEW") == 0) {
        beginSignup();
        return;
    }
    userId_ = text;
    promptPassword(PROMPT_PASSWORD, Step::Password);
}

void LoginDialogue::onPassword(std::string& text) {
    context_.setEcho(LineEditor::Echo::Plain);
    if (desk_.throttled(context_.address())) {
        refuseThrottled();
        return;
    }
    step_ = Step::Verifying;
    const int wait = desk_.checkPassword(
        context_.address(), userId_, std::string(text),
        [this](LoginDesk::Verdict verdict, const std::optional<Account>& account) {
            verified(verdict, account);
            context_.workDone();
        });
    if (wait > 0) {
        context_.show("This user-ID has had many failed logins: the check takes " +
                      std::to_string(wait) + " seconds.\r");
    }
}

void LoginDialogue::verified(LoginDesk::Verdict verdict, const std::optional<Account>& account) {
    step_ = Step::UserId;
    if (verdict == LoginDesk::Verdict::Throttled) {
        refuseThrottled();
        return;
    }
    if (verdict == LoginDesk::Verdict::Wrong) {
        logEvent("failed login channel " + std::to_string(context_.channel()) + " user " +
                 logSafe(userId_) + " from " + context_.address());
        if (!context_.gone()) refuse();
        return;
    }
    if (context_.gone()) return;
    if (desk_.userOnline(account->userId)) {
        context_.show("That user-ID is already logged on.\r\r");
        promptUserId();
        return;
    }
    desk_.loggedOn(account->userId);
    context_.holdOutputForWrites();
    context_.loggedOn(account->userId, account->keys);
}

void LoginDialogue::refuseThrottled() {
    desk_.logRefused(context_.address(), "login", "throttled");
    if (context_.gone()) return;
    context_.hangUp("Too many failed logins from your address. Please try again later.\r",
                    "throttled");
}

void LoginDialogue::refuse() {
    if (++failures_ >= MAX_TRIES) {
        context_.hangUp("Wrong user-ID or password. Goodbye.\r", "too many failed logins");
        return;
    }
    context_.show("Wrong user-ID or password.\r\r");
    promptUserId();
}

void LoginDialogue::onNewUserId(std::string& text) {
    trimSpaces(text);
    if (text.empty()) {
        promptUserId();
        return;
    }
    std::string why;
    if (!validUserId(text, why)) {
        context_.show(why + "\r" + PROMPT_NEW_USER_ID);
        return;
    }
    if (desk_.userIdTaken(text)) {
        context_.show(std::string("That user-ID is taken.\r") + PROMPT_NEW_USER_ID);
        return;
    }
    userId_ = text;
    promptPassword(PROMPT_NEW_PASSWORD, Step::NewPassword);
}

void LoginDialogue::onNewPassword(std::string& text) {
    std::string why;
    if (!validPassword(text, why)) {
        context_.show(why + "\r");
        promptPassword(PROMPT_NEW_PASSWORD, Step::NewPassword);
        return;
    }
    password_ = text;
    promptPassword(PROMPT_NEW_PASSWORD_AGAIN, Step::NewPasswordAgain);
}

void LoginDialogue::onNewPasswordAgain(std::string& text) {
    context_.setEcho(LineEditor::Echo::Plain);
    if (text != password_) {
        wipe(password_);
        context_.show("The two passwords differ.\r");
        promptPassword(PROMPT_NEW_PASSWORD, Step::NewPassword);
        return;
    }
    if (refuseSignup()) {
        wipe(password_);
        return;
    }
    step_ = Step::Creating;
    desk_.startSignup(context_.address(), std::move(password_), [this](std::string hash) {
        hashed(hash);
        context_.workDone();
    });
    password_.clear();
}

// True (and the caller told why, back at the user-ID prompt) when no account may be made from
// the caller's address now.
bool LoginDialogue::refuseSignup() {
    const std::string why = desk_.signupRefusal(context_.address());
    if (why.empty()) return false;
    desk_.logRefused(context_.address(), "signup", why.substr(0, why.size() - 1));
    context_.show(why);
    promptUserId();
    return true;
}

void LoginDialogue::hashed(const std::string& hash) {
    step_ = Step::UserId;
    if (context_.gone()) return;  // no account for a caller who is gone
    std::string cause;
    if (!desk_.finishSignup(userId_, hash, cause)) {
        context_.show("Sorry, the account could not be made: " + cause + ".\r\r");
        promptUserId();
        return;
    }
    context_.holdOutputForWrites();
    logEvent("signup channel " + std::to_string(context_.channel()) + " user " + logSafe(userId_) +
             " from " + context_.address());
    context_.show("Welcome aboard, " + userId_ + "!\r");
    context_.loggedOn(userId_, {});
}

LoginDialogue::~LoginDialogue() {
    wipe(password_);
}

}  // namespace server
