// The login dialogue on the wire: greeting, user-ID and password (checked off the event loop),
// three tries, throttling per address, and new-user signup when the board allows it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace server {

class TelnetSession;
struct Account;

class LoginDialogue {
public:
    static constexpr int MAX_TRIES = 3;  // failed logins on one connection before it is ended

    explicit LoginDialogue(TelnetSession& session) : session_(session) {}
    ~LoginDialogue();
    LoginDialogue(const LoginDialogue&) = delete;
    LoginDialogue& operator=(const LoginDialogue&) = delete;

    // The greeting and the first prompt.
    void begin();
    // A line the caller typed while logging in.
    void line(std::string text);

    // Results from the worker threads, back on the loop. They also come for a caller who has
    // hung up meanwhile: a failed password still counts against the address, nothing else is done.
    void verified(bool match, const std::optional<Account>& account);
    void hashed(std::string hash);
    // A password is being checked or hashed on a worker thread; its result is still to come.
    bool working() const { return step_ == Step::Verifying || step_ == Step::Creating; }

private:
    enum class Step : uint8_t {
        UserId,            // "User-ID (or NEW):"
        Password,          // the password of userId_
        Verifying,         // the password is being checked off the loop; lines are ignored
        NewUserId,         // signup: the user-ID wanted
        NewPassword,       // signup: the password wanted
        NewPasswordAgain,  // signup: the password once more
        Creating,          // signup: the hash is being made off the loop
    };
    struct StepEntry {
        Step step;
        void (LoginDialogue::*handle)(std::string& text);
    };
    static const StepEntry kSteps[];

    void onUserId(std::string& text);
    void onPassword(std::string& text);
    void onNewUserId(std::string& text);
    void onNewPassword(std::string& text);
    void onNewPasswordAgain(std::string& text);
    void onBusy(std::string& text);

    void promptUserId();
    void promptPassword(const char* prompt, Step step);
    void refuse();
    int64_t now() const;

    TelnetSession& session_;
    Step step_ = Step::UserId;
    int failures_ = 0;      // failed logins on this connection
    std::string userId_;    // the user-ID being logged in or signed up
    std::string password_;  // signup: the first typing, until the second; wiped after use
};

}  // namespace server
