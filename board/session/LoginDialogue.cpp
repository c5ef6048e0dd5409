// The login and signup dialogue. Password checks and hashes run on the board's worker threads;
// the result comes back to the loop, where the caller may have hung up in the meantime. The
// session holds its channel until then (working() says so), so hung-up callers cannot pile up
// work for the workers.
#include "board/session/LoginDialogue.h"

#include "board/CallerTexts.h"
#include "board/accounts/AccountStore.h"
#include "board/accounts/LoginDesk.h"
#include "board/accounts/SecretWipe.h"
#include "board/loop/EventLog.h"

#include <strings.h>

namespace server {
namespace {

// User-IDs hold no spaces, so spaces typed around one are dropped.
void trimSpaces(std::string& text) {
    const size_t first = text.find_first_not_of(' ');
    // A text of spaces alone must leave here: substr() throws when its start is npos.
    if (first == std::string::npos) {
        text.clear();
        return;
    }
    // The length counts both ends: for "  bob " first is 2 and the last letter is at 4, so 4 - 2 +
    // 1 = 3 characters are kept.
    text = text.substr(first, text.find_last_not_of(' ') - first + 1);
}

}  // namespace

// Each Step needs an entry here: line() drops a typed line without a word when it finds none for
// the current step.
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
    std::string greeting = callerText(CallerText::BoardNameLine, boardName);
    const bool asks = transport.kind == TransportLogin::Kind::None;
    // A caller let in or sent to the signup by the transport counts as past the first prompt at
    // once; for the others onUserId() sets this.
    userIdGiven_ = !asks;
    if (asks && desk_.signupEnabled()) greeting += callerText(CallerText::SignupHint);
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
    case TransportLogin::Kind::DoorLink:
    case TransportLogin::Kind::Door:
        break;  // door callers skip the dialogue: the session never begins it for them
    }
}

// The transport has checked the caller's password or key: the same rules as after a typed
// login follow, except that a user-ID already on ends the call (there is no prompt to go back
// to).
void LoginDialogue::enterLoggedIn(const std::string& userId) {
    const std::optional<Account> account = desk_.account(userId);
    if (!account) {
        context_.hangUp(callerText(CallerText::AccountGone), "account gone");
        return;
    }
    if (desk_.userOnline(account->userId)) {
        context_.hangUp(callerText(CallerText::AlreadyLoggedOn), "already logged on");
        return;
    }
    desk_.loggedOn(account->userId);
    // Held before loggedOn(), so that the menu it brings waits until the logon just recorded is
    // durable.
    context_.holdOutputForWrites();
    context_.loggedOn(account->userId, account->keys);
}

// Reached from begin() and from a typed NEW, so whether signup is open is asked here for both.
void LoginDialogue::beginSignup() {
    if (!desk_.signupEnabled()) {
        context_.show(std::string(callerText(CallerText::SignupClosed)) + "\r");
        promptUserId();
        return;
    }
    // refuseSignup() has then shown the reason and gone back to the user-ID prompt.
    if (refuseSignup()) return;
    step_ = Step::NewUserId;
    context_.show(callerText(CallerText::PromptNewUserId));
}

void LoginDialogue::line(std::string text) {
    for (const StepEntry& entry : STEPS) {
        // The handler may move step_ on, so the search must stop after one call. Otherwise a
        // user-ID typed at Step::UserId would set Step::Password, match the next entry and be
        // taken as the password too.
        if (entry.step == step_) {
            (this->*entry.handle)(text);
            break;
        }
    }
    wipe(text);  // the line may have been a password
}

// Sets plain echo itself, since callers also come here from the masked password steps of the
// signup.
void LoginDialogue::promptUserId() {
    step_ = Step::UserId;
    context_.setEcho(LineEditor::Echo::Plain);
    context_.show(callerText(CallerText::PromptUserId));
}

void LoginDialogue::promptPassword(const char* prompt, Step step) {
    step_ = step;
    context_.setEcho(LineEditor::Echo::Masked);
    context_.show(prompt);
}

// Lines typed while a worker is busy are dropped, not kept for later. This also keeps userId_
// unchanged until the result is back.
void LoginDialogue::onBusy(std::string&) {}

void LoginDialogue::onUserId(std::string& text) {
    trimSpaces(text);
    if (text.empty()) {
        promptUserId();
        return;
    }
    userIdGiven_ = true;
    // Case does not matter, so "new" and "New" start the signup as well, and no account can be
    // logged in to by that name here.
    if (strcasecmp(text.c_str(), "NEW") == 0) {
        beginSignup();
        return;
    }
    // Whether the account exists is not looked up yet: an unknown user-ID gets the same password
    // prompt.
    userId_ = text;
    promptPassword(callerText(CallerText::PromptPassword), Step::Password);
}

void LoginDialogue::onPassword(std::string& text) {
    context_.setEcho(LineEditor::Echo::Plain);
    if (desk_.throttled(context_.address())) {
        refuseThrottled();
        return;
    }
    // Set before the check is handed over, because verified() sets the step back when the result
    // comes. From here working() is true, and the dialogue must outlive the callback, which holds
    // a bare this.
    step_ = Step::Verifying;
    const int wait = desk_.checkPassword(
        context_.address(), userId_, std::string(text),
        [this](LoginDesk::Verdict verdict, const std::optional<Account>& account) {
            verified(verdict, account);
            context_.workDone();
        });
    if (wait > 0) {
        context_.show(callerText(CallerText::CheckSlowed, std::to_string(wait)) + "\r");
    }
}

void LoginDialogue::verified(LoginDesk::Verdict verdict, const std::optional<Account>& account) {
    // Done first, on every path, as working() must be false again by the time the callback calls
    // workDone().
    step_ = Step::UserId;
    if (verdict == LoginDesk::Verdict::Throttled) {
        refuseThrottled();
        return;
    }
    if (verdict == LoginDesk::Verdict::Wrong) {
        // A wrong password is logged even when the caller has hung up, but only one still there
        // gets an answer and a counted failure.
        logEvent("failed login channel " + std::to_string(context_.channel()) + " user " +
                 logSafe(userId_) + " from " + context_.address());
        if (!context_.gone()) refuse();
        return;
    }
    if (context_.gone()) return;
    // Asked only after the check, since the same user may have logged on elsewhere while it ran.
    // It does not count as a failed login.
    if (desk_.userOnline(account->userId)) {
        context_.show(std::string(callerText(CallerText::AlreadyLoggedOn)) + "\r");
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
    context_.hangUp(std::string(callerText(CallerText::Throttled)) + "\r", "throttled");
}

void LoginDialogue::refuse() {
    // The first two failures lead back to the user-ID prompt and the third ends the call. The
    // count is never reset, so a detour through NEW gives no new tries.
    if (++failures_ >= MAX_TRIES) {
        context_.hangUp(std::string(callerText(CallerText::TooManyFailures)) + "\r",
                        "too many failed logins");
        return;
    }
    context_.show(callerText(CallerText::WrongLogin));
    promptUserId();
}

void LoginDialogue::onNewUserId(std::string& text) {
    trimSpaces(text);
    // An empty line is the way out of the signup.
    if (text.empty()) {
        promptUserId();
        return;
    }
    std::string why;
    if (!validUserId(text, why)) {
        // step_ stays at NewUserId, so the next line is tried as a user-ID again.
        context_.show(why + "\r" + callerText(CallerText::PromptNewUserId));
        return;
    }
    // An early answer for the caller; finishSignup() can still refuse once the hash is made.
    if (desk_.userIdTaken(text)) {
        context_.show(std::string(callerText(CallerText::UserIdTaken)) +
                      callerText(CallerText::PromptNewUserId));
        return;
    }
    userId_ = text;
    promptPassword(callerText(CallerText::PromptNewPassword), Step::NewPassword);
}

void LoginDialogue::onNewPassword(std::string& text) {
    std::string why;
    if (!validPassword(text, why)) {
        context_.show(why + "\r");
        promptPassword(callerText(CallerText::PromptNewPassword), Step::NewPassword);
        return;
    }
    // A copy of its own, because line() wipes text as soon as this handler returns.
    password_ = text;
    promptPassword(callerText(CallerText::PromptNewPasswordAgain), Step::NewPasswordAgain);
}

void LoginDialogue::onNewPasswordAgain(std::string& text) {
    context_.setEcho(LineEditor::Echo::Plain);
    if (text != password_) {
        // Both typings start over, while userId_ is kept.
        wipe(password_);
        context_.show(callerText(CallerText::PasswordsDiffer));
        promptPassword(callerText(CallerText::PromptNewPassword), Step::NewPassword);
        return;
    }
    // Asked a second time: the answer beginSignup() got may have changed while the caller was
    // typing.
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
    // The last character is shown to the caller but left out of the log. The check for an empty
    // text above keeps size() - 1 from wrapping round.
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
        context_.show(callerText(CallerText::AccountNotMade, cause));
        promptUserId();
        return;
    }
    // Only a made account is held for: the welcome must not be seen before the account is durable,
    // while the refusal above goes out at once.
    context_.holdOutputForWrites();
    logEvent("signup channel " + std::to_string(context_.channel()) + " user " + logSafe(userId_) +
             " from " + context_.address());
    context_.show(callerText(CallerText::Welcome, userId_));
    // A new account starts with no keys.
    context_.loggedOn(userId_, {});
}

// A call that ends between the two typings leaves the new password in password_.
LoginDialogue::~LoginDialogue() {
    wipe(password_);
}

}  // namespace server
