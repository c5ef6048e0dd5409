// The in-process test connection.
#include "TestConnection.h"

namespace servertest {

// The default terminal when the constructor is given none; the other TerminalInfo fields keep
// their defaults.
server::TerminalInfo TestConnection::characterTerminal() {
    server::TerminalInfo info;
    info.type = "xterm";
    info.mode = server::InputMode::Character;
    return info;
}

TestConnection::TestConnection(asio::io_context& io, std::string address,
                               server::TerminalInfo terminal)
    : io_(io), address_(std::move(address)), terminal_(std::move(terminal)) {}

// Reports cannot go out before this sets events_. After holdReady() the connection is started but
// not greeted until the test calls ready().
void TestConnection::start(Events& events) {
    events_ = &events;
    if (autoReady_) ready();
}

void TestConnection::ready() {
    asio::post(io_, [self = shared_from_this()] {
        // Checked when the handler runs, not when ready() is called, so a hang-up made in between
        // suppresses the greeting.
        if (!self->ended_ && !self->endDue_) self->events_->connectionReady();
    });
}

// Bytes typed before a hang-up still arrive, as they would over a socket.
void TestConnection::type(std::string_view bytes) {
    if (endDue_) return;
    // The handler owns a copy of the bytes, since the caller's view may be gone by the time the
    // loop runs it.
    asio::post(io_, [self = shared_from_this(), typed = std::string(bytes)] {
        // Tests ended_ rather than endDue_: after type("a") and hangUp(), endDue_ is already true
        // here, and testing it would lose the "a".
        if (self->ended_ || self->closedByBoard_) return;
        self->inputReported_ += typed.size();
        self->events_->connectionInput(typed);
    });
}

void TestConnection::changeTerminal(server::TerminalInfo terminal) {
    asio::post(io_, [self = shared_from_this(), terminal = std::move(terminal)] {
        if (self->ended_ || self->endDue_) return;
        self->terminal_ = terminal;
        self->events_->connectionChanged();
    });
}

void TestConnection::hangUp() {
    end("hung up");
}

std::string TestConnection::take() {
    // taken_ is an offset into received_, which keeps everything, so a second take() with nothing
    // sent between returns an empty string.
    std::string unread = received_.substr(taken_);
    taken_ = received_.size();
    return unread;
}

void TestConnection::send(server::SharedBytes bytes) {
    if (closedByBoard_ || ended_ || !bytes) return;
    received_ += *bytes;
    unhurried_ += *bytes;
    if (stalled_) pending_ += bytes->size();
}

void TestConnection::close(server::SharedBytes goodbye, const std::string& reason) {
    if (closedByBoard_ || ended_) return;
    // The goodbye bypasses send(), so it shows in received() and take() but not in unhurried() or
    // pendingBytes().
    if (goodbye) received_ += *goodbye;
    closedByBoard_ = true;
    // Before start() there is nobody to report to, so the close is just recorded.
    if (events_) end(reason);
}

void TestConnection::abort(const std::string& reason) {
    closedByBoard_ = true;
    if (events_) end(reason);
}

// Ending has two stages: endDue_ is set at once and stops further typing, while ended_ waits for
// the loop. In between, the board's sends are still recorded after a hang-up. The first reason
// wins, so a close() that follows hangUp() still reports "hung up".
void TestConnection::end(const std::string& reason) {
    if (ended_ || endDue_) return;
    endDue_ = true;
    endReason_ = reason;
    asio::post(io_, [self = shared_from_this()] {
        self->ended_ = true;
        self->events_->connectionEnded(self->endReason_);
    });
}

}  // namespace servertest
