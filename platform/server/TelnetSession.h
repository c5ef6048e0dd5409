// One caller on one channel: the socket with its read loop and bounded output queue, the
// terminal, the idle and negotiation timers, and which dialogue the caller is in (login, board
// menu or a module). Lives in the board's channel table; async handlers hold it alive.
#pragma once

#include "platform/server/Asio.h"

#include "platform/server/BoardMenu.h"
#include "platform/server/CallerTerminal.h"
#include "platform/server/LoginDialogue.h"

#include <array>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace server {

class Board;

class TelnetSession : public std::enable_shared_from_this<TelnetSession>,
                      private CallerTerminal::Owner {
public:
    static constexpr auto CLOSE_GRACE = std::chrono::seconds(2);

    TelnetSession(Board& board, asio::ip::tcp::socket socket, int channel, std::string address);

    // Offers the telnet options and starts reading; the greeting follows when the answers are
    // in or the configured negotiation wait is over.
    void start();

    // Board text for the caller (CP437, CR line ends). Ignored once the session is closing.
    void show(std::string_view cp437);
    void setMark(char mark) { terminal_.setMark(mark); }
    void setEcho(LineEditor::Echo echo) { terminal_.setEcho(echo); }

    // Shows `goodbye`, sends what is queued and hangs up (within CLOSE_GRACE). The end is run
    // from the event loop, never from inside a host call.
    void close(std::string_view goodbye, const std::string& reason);
    // Tries to send `goodbye` at once and ends the session now (board shutdown).
    void closeNow(std::string_view goodbye, const std::string& reason);

    // A password check or hash of the login dialogue has come back; a session that finished
    // while it ran gives up its channel now.
    void loginWorkDone();

    // The caller has logged in: the logon routines run, then the board menu.
    void logon(const std::string& userId, const std::vector<std::string>& keys);

    Board& board() { return board_; }
    CallerTerminal& terminal() { return terminal_; }
    LoginDialogue& loginDialogue() { return login_; }
    int channel() const { return channel_; }
    const std::string& address() const { return address_; }
    bool loggedOn() const { return loggedOn_; }
    const std::string& userId() const { return userId_; }
    bool closing() const { return closing_; }
    bool finished() const { return finished_; }

private:
    enum class Phase : uint8_t { Negotiating, Login, Menu };

    void terminalWire(std::string_view bytes) override;
    void terminalLine(std::string line) override;
    void terminalChanged() override;

    void readNext();
    void beginDialogue();
    void writeNext();
    void watchIdle();
    void watchLogin();
    void finishSoon(const std::string& reason);
    void finish();
    void release();

    Board& board_;
    asio::ip::tcp::socket socket_;
    asio::steady_timer negotiationTimer_;
    asio::steady_timer idleTimer_;
    asio::steady_timer loginTimer_;  // ends a call that has not logged on in time
    asio::steady_timer closeTimer_;
    int channel_;          // the board channel, 0..channels-1
    std::string address_;  // the caller's numeric address
    CallerTerminal terminal_;
    LoginDialogue login_;
    BoardMenu menu_;
    Phase phase_ = Phase::Negotiating;
    bool loggedOn_ = false;  // host::logon has run; hang-up routines are due
    std::string userId_;     // the account's user-ID once logged on
    std::array<char, 512> readBuffer_{};
    std::string outbox_;    // queued bytes not yet handed to the socket
    std::string inflight_;  // bytes of the write in progress
    bool writing_ = false;
    bool closing_ = false;   // no more input is served; the end follows
    bool finished_ = false;  // the socket is closed; the channel is released at once,
                             // or when the login dialogue's work has come back
    std::string endReason_;  // why the session ends, for the log
    std::chrono::steady_clock::time_point lastInput_;
};

}  // namespace server
