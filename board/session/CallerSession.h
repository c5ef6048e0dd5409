// One caller on one channel, whatever the transport: the terminal, the login dialogue, the board
// menu, the way into and out of modules, the pace of input lines, and the idle, login and close
// timers, over a Connection and the board's clock. A direct call (a door caller) skips the login and the menu and has a
// time of its own. Lives in the board's channel table until its connection has ended and no
// password work of its login is still out.
#pragma once

#include "board/loop/Clock.h"
#include "board/net/Connection.h"
#include "board/session/BoardMenu.h"
#include "board/session/CallerTerminal.h"
#include "board/session/DirectCall.h"
#include "board/session/LinePace.h"
#include "board/session/LoginDialogue.h"
#include "board/session/SessionHome.h"

#include <chrono>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace server {

class CallerSession : public std::enable_shared_from_this<CallerSession>,
                      private Connection::Events,
                      private CallerTerminal::Owner,
                      private LoginDialogue::Context,
                      private BoardMenu::Context {
public:
    static constexpr auto CLOSE_GRACE = std::chrono::seconds(2);  // a goodbye's longest flush

    CallerSession(SessionHome& home, std::shared_ptr<Connection> connection, int channel,
                  std::optional<DirectCall> direct = {});
    ~CallerSession() override;

    // Starts the connection and the login timer; the greeting follows when it is ready. A direct
    // call is logged on here instead, and enters its module when the connection is ready.
    void start();

    // Board text for the caller (CP437, CR line ends). Ignored once the session is closing.
    // It answers the caller: it leaves at once (Connection::hurry).
    void show(std::string_view cp437) override;
    // What the caller is shown from now on (and the hang-up of a close) waits until every write
    // up to `ticket` is durable (platform/keyed/Durability.h), in order; 0, or a ticket durable
    // already, holds nothing. The switchboard decides whether output is held at all.
    void holdOutputUntil(uint64_t ticket);
    // Every write up to `durable` is durable: the output that waited for them goes. True while
    // output still waits for later writes.
    bool releaseOutput(uint64_t durable);
    // The host core's text for the caller, as show(); it may be gathered with the output that
    // follows (OutputGathering) unless it answers this caller's own line or ends without a
    // line end, as a prompt does.
    void deliver(std::string_view cp437);
    void setMark(char mark) { terminal_.setMark(mark); }

    // Shows `goodbye`, lets the connection send what is queued and hang up (within
    // CLOSE_GRACE). `reason` is for the log.
    void close(std::string_view goodbye, const std::string& reason);

    int channel() const override { return channel_; }
    const std::string& address() const override { return connection_->peerAddress(); }
    bool loggedOn() const { return loggedOn_; }
    const std::string& userId() const override { return userId_; }
    bool closing() const { return closing_; }
    // A password of the login dialogue is being checked or hashed.
    bool loginWorking() const { return login_.working(); }
    // The caller has got past the user-ID prompt on this call (see LoginDialogue); false while
    // the connection is not ready to greet (an SSH caller before authenticating).
    bool userIdGiven() const { return login_.userIdGiven(); }
    bool ended() const { return ended_; }
    // When the caller connected, by the board's clock.
    Clock::TimePoint connectedAt() const { return connectedAt_; }

private:
    enum class Phase : uint8_t {
        Waiting,  // the connection is not ready to greet yet; typed input is held
        Login,    // the login dialogue
        Menu,     // the board menu
        Module,   // inside a module: lines go to the host core
    };

    void connectionReady() override;
    void connectionInput(std::string_view bytes) override;
    void connectionChanged() override;
    void connectionEnded(const std::string& reason) override;

    void terminalWire(std::string bytes) override;
    void terminalShared(const SharedBytes& bytes) override;
    void terminalLine(std::string line) override;
    bool terminalLineAllowed() override;
    void terminalTaken(std::size_t bytes) override;

    void setEcho(LineEditor::Echo echo) override { terminal_.setEcho(echo); }
    void hangUp(std::string_view goodbye, const std::string& reason) override {
        close(goodbye, reason);
    }
    void loggedOn(const std::string& userId, const std::vector<std::string>& keys) override;
    void holdOutputForWrites() override;
    void workDone() override;
    bool gone() const override { return closing_ || ended_; }

    void enterModule(int module) override;
    std::vector<std::string> moduleNames() const override;
    Charset charset() const override { return terminal_.charset(); }
    void chooseCharset(Charset charset) override { terminal_.chooseCharset(charset); }
    const TerminalInfo& terminalInfo() const override { return connection_->terminal(); }

    void send(const SharedBytes& bytes, bool answer);
    void logOn(const std::string& userId, const std::vector<std::string>& keys,
               const std::string& note);
    void beginDirectCall();
    void becomeDirectCall(const TransportLogin& login);
    void moduleLine(const std::string& line);
    void backToMenu();
    void watchIdle();
    void watchLogin();
    void watchTimeLeft();
    void release();

    SessionHome& home_;
    Clock& clock_;
    std::shared_ptr<Connection> connection_;
    int channel_;  // the board channel, 0..channels-1
    CallerTerminal terminal_;
    LoginDialogue login_;
    BoardMenu menu_;
    LinePace pace_;  // lines served at most inputLinesPerSecond, inputLineBurst at once
    Phase phase_ = Phase::Waiting;
    bool loggedOn_ = false;   // host::logon has run; hang-up routines are due
    std::string userId_;      // the account's user-ID once logged on
    bool closing_ = false;    // no more input is served; the end follows
    bool inHost_ = false;     // the host core is handling this caller's line or entry: what it
                              // shows the caller answers it
    bool mayGather_ = false;  // the text being shown may wait to be gathered with what follows
    bool ended_ = false;      // the connection has ended; the channel is released at once, or
                              // when the login dialogue's work has come back
    std::string endReason_;   // why the session ended, for the log
    Clock::TimePoint connectedAt_;
    Clock::TimePoint lastInput_;
    std::unique_ptr<Clock::Alarm> idleAlarm_;
    std::unique_ptr<Clock::Alarm> loginAlarm_;       // ends a call that has not logged on in time
    std::unique_ptr<Clock::Alarm> closeAlarm_;       // ends a goodbye that does not drain
    std::unique_ptr<Clock::Alarm> paceAlarm_;        // a waiting line may be served
    std::optional<DirectCall> direct_;               // a caller known before the call
    std::unique_ptr<Clock::Alarm> timeNoticeAlarm_;  // a direct call's last minute begins
    std::unique_ptr<Clock::Alarm> timeUpAlarm_;      // a direct call's time is over
    uint64_t holdTicket_ = 0;  // output waits until this write ticket is durable; 0: none waits
    std::deque<std::pair<uint64_t, SharedBytes>> held_;  // output held, with the ticket it awaits
    std::size_t heldBytes_ = 0;
    std::optional<std::string> heldClose_;  // a close's reason, while its goodbye is held
};

}  // namespace server
