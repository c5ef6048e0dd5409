// The login and signup dialogue. Password checks and hashes run on the board's worker threads;
// the result comes back to the loop, where the caller may have hung up in the meantime. The
// session holds its channel until then, so hung-up callers cannot pile up work for the workers.
#include "platform/server/LoginDialogue.h"

#include "platform/server/AccountStore.h"
#include "platform/server/Board.h"
#include "platform/server/EventLog.h"
#include "platform/server/PasswordInput.h"
#include "platform/server/TelnetSession.h"

#include <strings.h>

#include <ctime>

namespace server {
namespace {

// Leads a caller from the user-ID prompt to a logon, either with an existing account or through
// signup. step_ names the answer awaited, and line() hands each line to that step's handler, which
// usually prompts for the next one. Password work leaves the loop through offLoop(), and
// verified() or hashed() picks up its result. Both must allow for a session that began closing
// meanwhile.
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
    // For "  bob " first is 2 and the last non-space is at 4, so 4 - 2 + 1 = 3 characters are
    // kept.
    text = text.substr(first, text.find_last_not_of(' ') - first + 1);
}

}  // namespace

// A step without an entry here would have its lines silently dropped. The two waiting steps share
// onBusy, which ignores what is typed while a worker is hashing.
const LoginDialogue::StepEntry LoginDialogue::kSteps[] = {
    {Step::UserId, &LoginDialogue::onUserId},
    {Step::Password, &LoginDialogue::onPassword},
    {Step::Verifying, &LoginDialogue::onBusy},
    {Step::NewUserId, &LoginDialogue::onNewUserId},
    {Step::NewPassword, &LoginDialogue::onNewPassword},
    {Step::NewPasswordAgain, &LoginDialogue::onNewPasswordAgain},
    {Step::Creating, &LoginDialogue::onBusy},
};

int64_t LoginDialogue::now() const {
    return static_cast<int64_t>(std::time(nullptr));
}

void LoginDialogue::begin() {
    const BoardConfig& config = session_.board().config();
    std::string greeting = "\r\x1b[1;36m" + config.boardName + "\x1b[0m\r";
    if (config.signupEnabled) greeting += "New here? Type NEW to sign up.\r";
    session_.show(greeting + "\r");
    promptUserId();
}

void LoginDialogue::line(std::string text) {
    for (const StepEntry& entry : kSteps) {
        if (entry.step == step_) {
            (this->*entry.handle)(text);
            // Handlers change step_, so the search must stop here. Otherwise a user-ID that moved
            // the step to Password would match the next entry and be taken as the password too.
            break;
        }
    }
    // Handlers get the text by reference and must copy what they want to keep.
    wipe(text);  // the line may have been a password
}

void LoginDialogue::promptUserId() {
    step_ = Step::UserId;
    session_.setEcho(LineEditor::Echo::Plain);
    session_.show(PROMPT_USER_ID);
}

// Serves the login password and both signup entries; masking is switched on before the prompt, so
// it is in force when typing starts.
void LoginDialogue::promptPassword(const char* prompt, Step step) {
    step_ = step;
    session_.setEcho(LineEditor::Echo::Masked);
    session_.show(prompt);
}

void LoginDialogue::onBusy(std::string&) {}

void LoginDialogue::onUserId(std::string& text) {
    trimSpaces(text);
    if (text.empty()) {
        promptUserId();
        return;
    }
    // Compared without regard to case, so "new" starts a signup as well.
    if (strcasecmp(text.c_str(), "NEW") == 0) {
        if (!session_.board().config().signupEnabled) {
            session_.show("New-user signup is closed on this board.\r");
            promptUserId();
            return;
        }
        step_ = Step::NewUserId;
        session_.show(PROMPT_NEW_USER_ID);
        return;
    }
    userId_ = text;
    promptPassword(PROMPT_PASSWORD, Step::Password);
}

void LoginDialogue::onPassword(std::string& text) {
    // Masking ends here for every outcome, since the messages and prompts that follow are not for
    // secrets.
    session_.setEcho(LineEditor::Echo::Plain);
    Board& board = session_.board();
    // Asked before any hashing, so a refused address costs the workers nothing.
    if (!board.throttle().allowed(session_.address(), now())) {
        logEvent("login refused from " + session_.address() + ": throttled");
        session_.close("Too many failed logins from your address. Please try again later.\r",
                       "throttled");
        return;
    }
    std::optional<Account> account = board.accounts().find(userId_);
    // The dummy hash makes an unknown user-ID take as long as a wrong password.
    std::string hash = account ? account->passwordHash : dummyHash();
    // From here until verified() runs, further lines go to onBusy, so one caller cannot start a
    // second check.
    step_ = Step::Verifying;
    board.offLoop(
        [hash = std::move(hash), password = std::string(text)]() mutable {
            const bool match = verifyPassword(hash, password);
            wipe(password);
            return match;
        },
        [session = session_.shared_from_this(), account = std::move(account)](bool match) {
            session->loginDialogue().verified(match, account);
            session->loginWorkDone();
        });
}

void LoginDialogue::verified(bool match, const std::optional<Account>& account) {
    Board& board = session_.board();
    step_ = Step::UserId;
    if (!match || !account) {
        // Counted before the closing test, so hanging up during the check does not spare the
        // address a failure.
        board.throttle().failed(session_.address(), now());
        logEvent("failed login channel " + std::to_string(session_.channel()) + " user " +
                 logSafe(userId_) + " from " + session_.address());
        if (!session_.closing()) refuse();
        return;
    }
    if (session_.closing()) return;
    // Asked after the password matched, so only someone who knows it learns that the user-ID is
    // on. It counts neither as a failure nor as a success.
    if (board.userOnline(account->userId)) {
        session_.show("That user-ID is already logged on.\r\r");
        promptUserId();
        return;
    }
    board.throttle().succeeded(session_.address());
    board.accounts().recordLogon(account->userId, now());
    // Uses the user-ID as the account stores it, not as it was typed.
    session_.logon(account->userId, account->keys);
}

void LoginDialogue::refuse() {
    // Counts the wrong passwords of this dialogue; the one that reaches MAX_TRIES closes the
    // session instead of prompting again.
    if (++failures_ >= MAX_TRIES) {
        session_.close("Wrong user-ID or password. Goodbye.\r", "too many failed logins");
        return;
    }
    session_.show("Wrong user-ID or password.\r\r");
    promptUserId();
}

void LoginDialogue::onNewUserId(std::string& text) {
    trimSpaces(text);
    if (text.empty()) {
        // An empty line is the way out of signup, back to the login prompt.
        promptUserId();
        return;
    }
    std::string why;
    if (!validUserId(text, why)) {
        session_.show(why + "\r" + PROMPT_NEW_USER_ID);
        return;
    }
    // An early answer that spares the caller choosing a password. It reserves nothing: create() in
    // hashed() has the last word if the user-ID is taken meanwhile.
    if (session_.board().accounts().find(text)) {
        session_.show(std::string("That user-ID is taken.\r") + PROMPT_NEW_USER_ID);
        return;
    }
    userId_ = text;
    promptPassword(PROMPT_NEW_PASSWORD, Step::NewPassword);
}

void LoginDialogue::onNewPassword(std::string& text) {
    std::string why;
    if (!validPassword(text, why)) {
        session_.show(why + "\r");
        promptPassword(PROMPT_NEW_PASSWORD, Step::NewPassword);
        return;
    }
    password_ = text;
    promptPassword(PROMPT_NEW_PASSWORD_AGAIN, Step::NewPasswordAgain);
}

void LoginDialogue::onNewPasswordAgain(std::string& text) {
    session_.setEcho(LineEditor::Echo::Plain);
    if (text != password_) {
        // Both entries are asked for again, since either one may hold the typing error.
        wipe(password_);
        session_.show("The two passwords differ.\r");
        promptPassword(PROMPT_NEW_PASSWORD, Step::NewPassword);
        return;
    }
    step_ = Step::Creating;
    session_.board().offLoop(
        [password = std::move(password_)]() mutable {
            std::string hash = hashPassword(password);
            wipe(password);
            return hash;
        },
        [session = session_.shared_from_this()](std::string hash) {
            session->loginDialogue().hashed(std::move(hash));
            session->loginWorkDone();
        });
    // A moved-from string has an unspecified value, so it is emptied explicitly.
    password_.clear();
}

void LoginDialogue::hashed(std::string hash) {
    step_ = Step::UserId;
    if (session_.closing()) return;  // no account for a caller who is gone
    // Stands as the reason when the hash is empty, because create() is then not called.
    std::string cause = "the password could not be stored";
    if (hash.empty() || !session_.board().accounts().create(userId_, hash, {}, cause)) {
        session_.show("Sorry, the account could not be made: " + cause + ".\r\r");
        promptUserId();
        return;
    }
    logEvent("signup channel " + std::to_string(session_.channel()) + " user " + logSafe(userId_) +
             " from " + session_.address());
    session_.show("Welcome aboard, " + userId_ + "!\r");
    session_.board().accounts().recordLogon(userId_, now());
    session_.logon(userId_, {});
}

// Covers a caller who leaves between the two password entries, while password_ still holds the
// first.
LoginDialogue::~LoginDialogue() {
    wipe(password_);
}

}  // namespace server
