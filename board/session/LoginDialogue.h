// The login dialogue as a state machine: greeting, user-ID and password (checked off the event
// loop by the board's login desk), three tries, and new-user signup when the board allows it.
// It talks to its caller only through a narrow Context, so it knows no session or transport.
#pragma once

#include "board/accounts/LoginDesk.h"
#include "board/net/Connection.h"
#include "board/session/LineEditor.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace server {

class LoginDialogue {
public:
    // What the dialogue may do with its caller.
    class Context {
    public:
        virtual ~Context() = default;
        virtual void show(std::string_view cp437) = 0;    // board text for the caller
        virtual void setEcho(LineEditor::Echo echo) = 0;  // how typed characters are shown
        // Says `goodbye` and lets the caller go; `reason` is for the log.
        virtual void hangUp(std::string_view goodbye, const std::string& reason) = 0;
        // The caller is in as `userId` with `keys`: the board menu follows.
        virtual void loggedOn(const std::string& userId, const std::vector<std::string>& keys) = 0;
        // The login desk has just written what the caller is about to be told of (the logon's
        // time, a new account): what the caller is shown from now on waits until it is durable.
        virtual void holdOutputForWrites() = 0;
        // Work off the loop (a password check or hash) has come back and working() is false.
        virtual void workDone() = 0;
        // The caller has hung up or is being let go: results still due only count.
        virtual bool gone() const = 0;
        virtual int channel() const = 0;                 // for the log
        virtual const std::string& address() const = 0;  // the caller's numeric address
    };

    static constexpr int MAX_TRIES = 3;  // failed logins on one connection before it is ended

    LoginDialogue(Context& context, LoginDesk& desk) : context_(context), desk_(desk) {}
    ~LoginDialogue();
    LoginDialogue(const LoginDialogue&) = delete;
    LoginDialogue& operator=(const LoginDialogue&) = delete;

    // The greeting and the first prompt; `boardName` heads the greeting. A caller whom the
    // transport has let in already (`transport`, an SSH login) is logged on at once, or starts
    // the signup dialogue, without the user-ID prompt.
    void begin(const std::string& boardName, const TransportLogin& transport = {});
    // A line the caller typed while logging in.
    void line(std::string text);
    // A password is being checked or hashed on a worker thread; its result is still to come.
    bool working() const { return step_ == Step::Verifying || step_ == Step::Creating; }
    // The caller has got past the first prompt on this call: typed a user-ID or NEW, or was
    // let in or sent to the signup by the transport.
    bool userIdGiven() const { return userIdGiven_; }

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
    static const StepEntry STEPS[];

    void onUserId(std::string& text);
    void onPassword(std::string& text);
    void onNewUserId(std::string& text);
    void onNewPassword(std::string& text);
    void onNewPasswordAgain(std::string& text);
    void onBusy(std::string& text);
    void beginSignup();
    void enterLoggedIn(const std::string& userId);

    void verified(LoginDesk::Verdict verdict, const std::optional<Account>& account);
    void hashed(const std::string& hash);
    void promptUserId();
    void promptPassword(const char* prompt, Step step);
    void refuse();
    void refuseThrottled();
    bool refuseSignup();

    Context& context_;
    LoginDesk& desk_;
    Step step_ = Step::UserId;
    bool userIdGiven_ = false;
    int failures_ = 0;      // failed logins on this connection
    std::string userId_;    // the user-ID being logged in or signed up
    std::string password_;  // signup: the first typing, until the second; wiped after use
};

}  // namespace server
