// The rlogin connection: the handshake, then raw bytes both ways, read while the session keeps
// up (InputFlow), the window size reported as it changes.
#include "board/door/RloginConnection.h"

#include "board/loop/CallLog.h"
#include "board/loop/EventLog.h"

namespace server {
namespace {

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
    handshakeTimer_.async_wait([self = shared_from_this()](const boost::system::error_code& ec) {
        if (!ec && !self->handshakeTaken_) self->refuse("", "no rlogin handshake in time");
    });
    readNext();
}

void RloginConnection::readNext() {
    socket_.async_read_some(
        asio::buffer(readBuffer_),
        [self = shared_from_this()](const boost::system::error_code& ec, size_t length) {
            if (self->ended_) return;
            if (ec) {
                const bool hungUp = ec == asio::error::eof || ec == asio::error::connection_reset;
                self->end(hungUp ? "hung up" : "connection lost: " + ec.message());
                return;
            }
            self->received(length);
        });
}

void RloginConnection::received(std::size_t length) {
    const std::string_view bytes(readBuffer_.data(), length);
    if (!handshakeTaken_) {
        takeHandshake(bytes);
    } else {
        takeInput(bytes);
    }
    // Nothing past the handshake is read until the listener has accepted it.
    if (!ended_ && !closing_ && (ready_ || !handshakeTaken_) && flow_.mayRead()) readNext();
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
    handshakeTaken_ = true;
    handshakeTimer_.cancel();
    info_.type = hello().terminal;
    takeInput(rest);
    handshaken_(shared_from_this());
}

void RloginConnection::takeInput(std::string_view bytes) {
    std::string typed;
    if (input_.take(bytes, typed, info_.width, info_.height) > 0 && ready_ && !closing_) {
        events_->connectionChanged();
    }
    if (typed.empty() || closing_) return;
    if (ready_ && typedAhead_.empty()) {
        flow_.reported(typed.size());
        events_->connectionInput(typed);
    } else {
        typedAhead_.append(typed, 0,
                           MAX_TYPED_AHEAD - std::min(MAX_TYPED_AHEAD, typedAhead_.size()));
    }
}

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
    socket_.send(asio::buffer(&window, 1), asio::socket_base::message_out_of_band, ignored);
}

void RloginConnection::refuse(const std::string& tell, const std::string& why) {
    log_.note(address_, "refused (" + why + ")", "refused rlogin " + label_ + ": " + why);
    // The zero byte says the handshake is received (RFC 1282), so the client shows the line.
    close(tell.empty() ? nullptr : shareBytes(std::string(1, RLOGIN_ACCEPTED) + tell + "\r\n"),
          why);
}

void RloginConnection::start(Events& events) {
    events_ = &events;
    place_.release();  // the channel holds the descriptor from here
    asio::post(socket_.get_executor(), [self = shared_from_this()] {
        if (self->closing_) return;
        // Named now, in the turn that logs it on, so the user-ID is unique among the callers on.
        self->login_ =
            self->hub_->doorCaller(*self->board_, self->door_, "by rlogin from " + self->address_);
        self->ready_ = true;
        self->events_->connectionReady();
        std::string typed;
        typed.swap(self->typedAhead_);
        if (!typed.empty() && !self->closing_) {
            self->flow_.reported(typed.size());
            self->events_->connectionInput(typed);
        }
        if (!self->ended_ && !self->closing_ && self->flow_.mayRead()) self->readNext();
    });
}

void RloginConnection::inputTaken(std::size_t bytes) {
    if (flow_.taken(bytes) && !ended_ && !closing_) readNext();
}

void RloginConnection::send(SharedBytes bytes) {
    if (closing_ || ended_ || !bytes) return;
    if (door_.emulation == Emulation::Ascii) {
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
        if (ended_) return;
        if (ec) {
            end("connection lost: " + ec.message());
        } else if (closing_) {
            end(endReason_);
        }
    });
}

void RloginConnection::close(SharedBytes goodbye, const std::string& reason) {
    if (closing_ || ended_) return;
    if (goodbye) writes_.push(std::move(goodbye));
    closing_ = true;
    endReason_ = reason;
    writeNext();
}

void RloginConnection::abort(const std::string& reason) {
    if (ended_) return;
    writes_.offerNow();
    end(closing_ ? endReason_ : reason);
}

// Closes the socket at once; the report follows from the event loop.
void RloginConnection::end(const std::string& reason) {
    if (ended_) return;
    const std::string why = closing_ && !endReason_.empty() ? endReason_ : reason;
    ended_ = true;
    closing_ = true;
    boost::system::error_code ignored;
    socket_.shutdown(Socket::shutdown_both, ignored);
    socket_.close(ignored);
    place_.release();
    node_.release();
    handshakeTimer_.cancel();
    writes_.clear();
    if (events_) {
        asio::post(socket_.get_executor(),
                   [self = shared_from_this(), why] { self->events_->connectionEnded(why); });
    }
}

}  // namespace server
