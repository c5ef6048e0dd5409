// A caller's session: socket I/O with a bounded output queue, timers, and the dialogue phases.
#include "platform/server/TelnetSession.h"

#include "platform/host/HostCore.h"
#include "platform/server/Board.h"
#include "platform/server/EventLog.h"

namespace server {
namespace {

// Runs one caller from connect to hang-up: bytes read go into terminal_, which hands back lines
// through terminalLine(), and phase_ decides whether login_ or menu_ gets them. Text goes out
// through terminal_ and comes back as wire bytes in terminalWire(), which queues them in outbox_
// for writeNext(). Two flags order the ending: closing_ stops input and new text while queued
// output drains, then finished_ marks the socket closed and turns late handlers away. Pending
// handlers hold a shared_ptr to the session, so start() needs a session already owned by one.
constexpr size_t KEEP_BUFFER_CAPACITY = 16 * 1024;  // larger write buffers are given back

Charset defaultCharsetOf(const BoardConfig& config) {
    Charset charset = Charset::Utf8;
    parseCharsetName(config.defaultCharset, charset);
    return charset;
}

}  // namespace

TelnetSession::TelnetSession(Board& board, asio::ip::tcp::socket socket, int channel,
                             std::string address)
    : board_(board),
      socket_(std::move(socket)),
      negotiationTimer_(board.io()),
      idleTimer_(board.io()),
      loginTimer_(board.io()),
      closeTimer_(board.io()),
      channel_(channel),
      address_(std::move(address)),
      terminal_(*this, defaultCharsetOf(board.config())),
      login_(*this),
      menu_(*this),
      lastInput_(std::chrono::steady_clock::now()) {}

void TelnetSession::start() {
    boost::system::error_code ignored;
    socket_.set_option(asio::ip::tcp::no_delay(true), ignored);
    terminal_.start();
    negotiationTimer_.expires_after(std::chrono::milliseconds(board_.config().negotiationWaitMs));
    negotiationTimer_.async_wait([self = shared_from_this()](const boost::system::error_code& ec) {
        if (!ec) self->beginDialogue();
    });
    watchIdle();
    watchLogin();
    readNext();
}

void TelnetSession::readNext() {
    socket_.async_read_some(
        asio::buffer(readBuffer_),
        [self = shared_from_this()](const boost::system::error_code& ec, size_t length) {
            if (self->finished_) return;
            if (ec) {
                const bool hungUp = ec == asio::error::eof || ec == asio::error::connection_reset;
                self->finishSoon(hungUp ? "hung up" : "connection lost: " + ec.message());
                return;
            }
            // Reading goes on while closing, with the bytes dropped, so a hang-up is still noticed
            // before the output has drained.
            if (!self->closing_) {
                const uint64_t typedBefore = self->terminal_.typedBytes();
                self->terminal_.receive({self->readBuffer_.data(), length});
                // Bytes the terminal does not count as typed leave lastInput_ alone and so do not
                // put off the idle logoff.
                if (self->terminal_.typedBytes() != typedBefore) {
                    self->lastInput_ = std::chrono::steady_clock::now();
                }
                if (self->terminal_.failed()) {
                    self->finishSoon("telnet: " + self->terminal_.failure());
                    return;
                }
                if (self->phase_ == Phase::Negotiating && self->terminal_.settled()) {
                    self->beginDialogue();
                }
            }
            self->readNext();
        });
}

void TelnetSession::beginDialogue() {
    // A timer handler already queued when cancel() is called still runs without an error; the
    // phase test keeps it from beginning the login twice.
    if (phase_ != Phase::Negotiating || closing_) return;
    negotiationTimer_.cancel();
    // Set before openInput(), so a line delivered from there reaches login_; under Negotiating,
    // terminalLine() would drop it.
    phase_ = Phase::Login;
    login_.begin();
    terminal_.openInput();
}

void TelnetSession::terminalChanged() {}

void TelnetSession::terminalLine(std::string line) {
    if (closing_) return;
    switch (phase_) {
    case Phase::Negotiating:
        break;
    case Phase::Login:
        login_.line(std::move(line));
        break;
    case Phase::Menu:
        menu_.line(std::move(line));
        break;
    }
}

void TelnetSession::show(std::string_view cp437) {
    if (closing_) return;
    terminal_.show(cp437);
}

void TelnetSession::logon(const std::string& userId, const std::vector<std::string>& keys) {
    loggedOn_ = true;
    userId_ = userId;
    phase_ = Phase::Menu;
    loginTimer_.cancel();
    logEvent("logon channel " + std::to_string(channel_) + " user " + logSafe(userId) + " from " +
             address_);
    host::logon(channel_, userId, keys);
    board_.scheduleHostTimer();
    if (!closing_) menu_.show();
}

void TelnetSession::terminalWire(std::string_view bytes) {
    if (finished_) return;
    outbox_.append(bytes);
    // Counts the bytes being written as well as those waiting: with a limit of 1000 and 700 in
    // flight, 300 may wait, and one more ends the session.
    if (outbox_.size() + inflight_.size() > board_.config().maxPendingOutputBytes) {
        // A caller that does not read its output is cut off before it costs the board memory.
        outbox_.clear();
        closing_ = true;
        finishSoon("output backlog over " + std::to_string(board_.config().maxPendingOutputBytes) +
                   " bytes");
        return;
    }
    if (!writing_) writeNext();
}

void TelnetSession::writeNext() {
    if (outbox_.empty() || finished_) {
        writing_ = false;
        // A close() that had output to drain ends here after the last write, without waiting for
        // closeTimer_.
        if (closing_ && !finished_ && !endReason_.empty()) finishSoon(endReason_);
        return;
    }
    writing_ = true;
    // async_write needs its buffer unchanged until the handler runs, so new output gathers in
    // outbox_ while inflight_ is sent; the next round takes all of it in one write.
    inflight_.swap(outbox_);
    asio::async_write(socket_, asio::buffer(inflight_),
                      [self = shared_from_this()](const boost::system::error_code& ec, size_t) {
                          if (self->finished_) return;
                          self->inflight_.clear();
                          if (self->inflight_.capacity() > KEEP_BUFFER_CAPACITY) {
                              self->inflight_.shrink_to_fit();
                          }
                          if (ec) {
                              self->writing_ = false;
                              self->finishSoon("connection lost: " + ec.message());
                              return;
                          }
                          self->writeNext();
                      });
}

// Idle logoff: the timer wakes at the limit after the last typed byte, as it stands then.
void TelnetSession::watchIdle() {
    const auto limit = std::chrono::minutes(board_.config().idleMinutes);
    if (limit.count() <= 0) return;
    idleTimer_.expires_at(lastInput_ + limit);
    idleTimer_.async_wait([self = shared_from_this(), limit](const boost::system::error_code& ec) {
        if (ec || self->closing_) return;
        // With a limit of 10 minutes and a key typed at minute 7, the wake-up at minute 10 finds 3
        // idle minutes and sets the timer for minute 17.
        if (std::chrono::steady_clock::now() - self->lastInput_ >= limit) {
            self->close("\rYou have been idle too long. Goodbye!\r", "idle");
            return;
        }
        self->watchIdle();
    });
}

// A caller who has not logged on within loginSeconds of connecting is let go, so idle login
// prompts cannot hold the board's channels for the whole idle time.
void TelnetSession::watchLogin() {
    loginTimer_.expires_after(std::chrono::seconds(board_.config().loginSeconds));
    loginTimer_.async_wait([self = shared_from_this()](const boost::system::error_code& ec) {
        if (ec || self->closing_ || self->phase_ == Phase::Menu) return;
        self->close("\rThe time to log in is up. Goodbye!\r", "login time up");
    });
}

void TelnetSession::close(std::string_view goodbye, const std::string& reason) {
    if (closing_) return;
    terminal_.show(goodbye);
    closing_ = true;
    endReason_ = reason;
    // Bounds the wait for a caller who does not read: after CLOSE_GRACE the session ends with
    // output still unsent.
    closeTimer_.expires_after(CLOSE_GRACE);
    closeTimer_.async_wait([self = shared_from_this()](const boost::system::error_code& ec) {
        if (!ec) self->finishSoon(self->endReason_);
    });
    if (!writing_) finishSoon(reason);
}

// Finishes before it returns, with no wait for the queue to drain. During a close() already under
// way it takes over with its own reason and shows no second goodbye.
void TelnetSession::closeNow(std::string_view goodbye, const std::string& reason) {
    if (finished_) return;
    if (!closing_) terminal_.show(goodbye);
    closing_ = true;
    endReason_ = reason;
    boost::system::error_code ignored;
    socket_.non_blocking(true, ignored);
    if (!writing_ && !outbox_.empty()) socket_.write_some(asio::buffer(outbox_), ignored);
    finish();
}

// Ends the session from the event loop: never inside a host call, so the hang-up routines
// cannot run in the middle of another caller's line or a timer.
void TelnetSession::finishSoon(const std::string& reason) {
    // Set at once, so nothing more is shown or read into the dialogue before the posted finish()
    // runs. Further calls may post again; finish() ignores the repeats, and the latest reason is
    // the one reported.
    closing_ = true;
    if (endReason_.empty() || endReason_ != reason) endReason_ = reason;
    asio::post(board_.io(), [self = shared_from_this()] { self->finish(); });
}

void TelnetSession::finish() {
    if (finished_) return;
    finished_ = true;
    boost::system::error_code ignored;
    socket_.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
    socket_.close(ignored);
    negotiationTimer_.cancel();
    idleTimer_.cancel();
    loginTimer_.cancel();
    closeTimer_.cancel();
    // While login work is under way the board is not told of the end; loginWorkDone() does that
    // later.
    if (!login_.working()) release();
}

void TelnetSession::loginWorkDone() {
    if (finished_) release();
}

void TelnetSession::release() {
    // Keeps the session alive until sessionEnded() returns, even if the board drops its own
    // reference in there.
    auto keepAlive = shared_from_this();
    board_.sessionEnded(*this, endReason_.empty() ? "closed" : endReason_);
}

}  // namespace server
