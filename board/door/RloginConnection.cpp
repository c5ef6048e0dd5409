// The rlogin connection: the handshake, then raw bytes both ways, read while the session keeps
// up (InputFlow), the window size reported as it changes.
#include "board/door/RloginConnection.h"

#include "board/loop/CallLog.h"
#include "board/loop/EventLog.h"
#include "board/net/StreamRead.h"

namespace server {
namespace {

// Carries one rlogin caller from the handshake to the end of the call. awaitHandshake starts the
// timer and the reading; received feeds takeHandshake until the handshake is complete, and
// takeInput after that. The listener then answers with refuse, or with accept followed by start,
// which makes the login and hands over what was typed meanwhile. Output is queued and flushed by
// writeNext, and every ending passes through end, which closes the socket and gives back the place
// and the node.
constexpr size_t MAX_TYPED_AHEAD = 1024;  // caller bytes kept before the session starts

bool asciiTerminal(const std::string& terminal) {
    return terminal.starts_with("dumb") || terminal.starts_with("ascii");
}

}  // namespace

RloginConnection::RloginConnection(Socket socket, std::string address, std::string label,
                                   CallLog& log)
    : socket_(std::move(socket)),
      address_(std::move(address)),
      label_(std::move(label)),
      log_(log),
      handshakeTimer_(socket_.get_executor()) {
    info_.mode = InputMode::Character;  // rlogin clients send each key and show what comes back
}

void RloginConnection::awaitHandshake(std::chrono::milliseconds wait, DoorHelloGate::Place place,
                                      Handshaken done) {
    place_ = std::move(place);
    handshaken_ = std::move(done);
    handshakeTimer_.expires_after(wait);
    // The handler holds the connection alive until the timer fires or is cancelled. The flag is
    // tested as well as the error, since an expiry already queued when the handshake completes can
    // no longer be cancelled.
    handshakeTimer_.async_wait([self = shared_from_this()](const boost::system::error_code& ec) {
        if (!ec && !self->handshakeTaken_) self->refuse("", "no rlogin handshake in time");
    });
    readNext();
}

void RloginConnection::readNext() {
    readStream(shared_from_this(), socket_, readBuffer_, life_, &RloginConnection::received,
               &RloginConnection::end);
}

void RloginConnection::received(std::size_t length) {
    const std::string_view bytes(readBuffer_.data(), length);
    if (!handshakeTaken_) {
        takeHandshake(bytes);
    } else {
        takeInput(bytes);
    }
    // Nothing past the handshake is read until the listener has accepted it.
    if (!life_.closing() && (life_.ready() || !handshakeTaken_) && flow_.mayRead()) readNext();
}

void RloginConnection::takeHandshake(std::string_view bytes) {
    std::string rest;
    std::string why;
    switch (handshake_.feed(bytes, rest, why)) {
    case RloginHandshake::State::Reading:
        return;
    case RloginHandshake::State::Broken:
        refuse("", "rlogin: " + why);
        return;
    case RloginHandshake::State::Done:
        break;
    }
    // Set before the listener is told, so that received stops reading until start, even if the
    // answer comes later.
    handshakeTaken_ = true;
    handshakeTimer_.cancel();
    info_.type = hello().terminal;
    // Bytes that came in the same read behind the handshake are the caller's first input. The
    // session is not ready yet, so they are kept in typedAhead_.
    takeInput(rest);
    handshaken_(shared_from_this());
}

void RloginConnection::takeInput(std::string_view bytes) {
    std::string typed;
    // The new size is stored in info_ in any case, but reported only once ready, as events_ is not
    // set before start.
    if (input_.take(bytes, typed, info_.width, info_.height) > 0 && life_.ready() &&
        !life_.closing()) {
        events_->connectionChanged();
    }
    if (typed.empty() || life_.closing()) return;
    // Input goes straight on only if nothing older is waiting, which keeps the keys in the order
    // typed.
    if (life_.ready() && typedAhead_.empty()) {
        flow_.reported(typed.size());
        events_->connectionInput(typed);
    } else {
        // With 1000 bytes kept and 100 arriving, 24 are added and the rest are dropped. The min
        // keeps the unsigned subtraction from wrapping.
        typedAhead_.append(typed, 0,
                           MAX_TYPED_AHEAD - std::min(MAX_TYPED_AHEAD, typedAhead_.size()));
    }
}

// Must come before start, which uses hub_ and board_. The node stays with the connection until
// end.
void RloginConnection::accept(HubLinks& hub, const LinkedBoard& board, HubLinks::Node node) {
    hub_ = &hub;
    board_ = board;
    node_ = std::move(node);
    door_.alias = hello().serverUser;
    door_.board = board.name;
    door_.emulation = asciiTerminal(hello().terminal) ? Emulation::Ascii : Emulation::Ansi;
    label_ += " (rlogin of " + board.name + ")";
    boost::system::error_code ignored;
    const char accepted = RLOGIN_ACCEPTED;
    const char window = RLOGIN_WINDOW_REQUEST;
    asio::write(socket_, asio::buffer(&accepted, 1), ignored);
    // The window request goes as urgent data, the way rlogin tells a server's control byte from
    // screen output.
    socket_.send(asio::buffer(&window, 1), asio::socket_base::message_out_of_band, ignored);
}

void RloginConnection::refuse(const std::string& tell, const std::string& why) {
    log_.note(address_, "refused (" + why + ")", "refused " + label_ + ": " + why);
    // The zero byte says the handshake is received (RFC 1282), so the client shows the line.
    close(tell.empty() ? nullptr : shareBytes(std::string(1, RLOGIN_ACCEPTED) + tell), why);
}

void RloginConnection::start(Events& events) {
    // events_ is set at once, but the login waits for a later turn of the event loop, and the call
    // may have begun closing by then.
    events_ = &events;
    place_.release();  // the channel holds the descriptor from here
    asio::post(socket_.get_executor(), [self = shared_from_this()] {
        if (self->life_.closing()) return;
        // Named now, in the turn that logs it on, so the user-ID is unique among the callers on.
        self->login_ =
            self->hub_->doorCaller(*self->board_, self->door_, "by rlogin from " + self->address_);
        self->life_.reportReady(*self->events_);
        std::string typed;
        // Emptied before it is handed on, so that takeInput passes later keys straight through.
        // Closing is tested again after each report because the session may close the connection
        // from within it.
        typed.swap(self->typedAhead_);
        if (!typed.empty() && !self->life_.closing()) {
            self->flow_.reported(typed.size());
            self->events_->connectionInput(typed);
        }
        if (!self->life_.closing() && self->flow_.mayRead()) self->readNext();
    });
}

void RloginConnection::inputTaken(std::size_t bytes) {
    // Reading resumes here when the session has caught up enough for flow_ to allow it.
    if (flow_.taken(bytes) && !life_.closing()) readNext();
}

void RloginConnection::send(SharedBytes bytes) {
    if (life_.closing() || !bytes) return;
    if (door_.emulation == Emulation::Ascii) {
        // The bytes are shared with other holders, so the plain-text version is built in a string
        // of its own.
        std::string ascii;
        ascii_.filter(*bytes, ascii);
        writes_.push(ascii);
    } else {
        writes_.push(std::move(bytes));
    }
    writeNext();
}

void RloginConnection::writeNext() {
    writes_.flush(shared_from_this(), [this](const boost::system::error_code& ec) {
        if (const auto why = life_.endAfterWrite(ec)) end(*why);
    });
}

// Does not close the socket itself: the goodbye is queued behind output still waiting, and the
// callback in writeNext ends the connection. Only the first close counts.
void RloginConnection::close(SharedBytes goodbye, const std::string& reason) {
    if (!life_.close(reason)) return;
    if (goodbye) writes_.push(std::move(goodbye));
    writeNext();
}

// Unlike close, this does not wait for queued output: it is offered to the socket once and the
// connection ends right away.
void RloginConnection::abort(const std::string& reason) {
    if (life_.ended()) return;
    writes_.offerNow();
    end(life_.closeReasonOr(reason));
}

// Closes the socket at once; the report follows from the event loop.
void RloginConnection::end(const std::string& reason) {
    // Several paths can get here, such as a failed read, a finished write or an abort; only the
    // first goes on, so the end is reported once.
    if (!life_.end(reason)) return;
    boost::system::error_code ignored;
    socket_.shutdown(Socket::shutdown_both, ignored);
    socket_.close(ignored);
    place_.release();
    // Given back now rather than on destruction, since pending handlers may keep this object alive
    // while the board wants its node for another call.
    node_.release();
    handshakeTimer_.cancel();
    writes_.clear();
    life_.reportEndSoon(socket_.get_executor(), shared_from_this(), events_);
}

}  // namespace server
