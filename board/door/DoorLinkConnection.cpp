// The door link over SSH: the door socket's frames and hello read from the link's channel, the
// caller named and limited by the board's registration.
#include "board/door/DoorLinkConnection.h"

#include "board/CallerTexts.h"
#include "board/door/DoorConnection.h"
#include "board/loop/CallLog.h"
#include "board/loop/EventLog.h"

namespace server {
namespace {

std::string framed(std::string_view bytes) {
    std::string frames;
    appendDoorData(frames, bytes);
    return frames;
}

}  // namespace

DoorLinkConnection::DoorLinkConnection(std::shared_ptr<Connection> inner, HubLinks& hub)
    : inner_(std::move(inner)), hub_(hub) {}

DoorLinkConnection::~DoorLinkConnection() = default;

void DoorLinkConnection::start(Connection::Events& events) {
    events_ = &events;
    inner_->start(*this);
}

const TerminalInfo& DoorLinkConnection::terminal() const {
    return phase_ == Phase::Caller ? inner_->terminal() : info_;
}

std::string DoorLinkConnection::peerLabel() const {
    if (!linked_) return inner_->peerLabel();
    return inner_->peerLabel() + " (door link of " + linked_->name + ")";
}

TransportLogin DoorLinkConnection::transportLogin() const {
    return phase_ == Phase::Door ? login_ : inner_->transportLogin();
}

void DoorLinkConnection::send(SharedBytes bytes) {
    if (phase_ == Phase::Caller) {
        inner_->send(std::move(bytes));
        return;
    }
    if (phase_ != Phase::Door || !bytes) return;
    std::string ascii;
    if (hello_.emulation == Emulation::Ascii) ascii_.filter(*bytes, ascii);
    inner_->send(shareBytes(framed(hello_.emulation == Emulation::Ascii ? ascii : *bytes)));
}

// A door caller's end goes to the door in an End frame after the goodbye: back to its board, or
// the hub closing. A link that never became a caller is refused.
void DoorLinkConnection::close(SharedBytes goodbye, const std::string& reason) {
    if (phase_ == Phase::Caller) {
        inner_->close(std::move(goodbye), reason);
        return;
    }
    if (phase_ == Phase::Ending) return;
    std::string frames;
    if (goodbye) frames = framed(*goodbye);
    const DoorEnd end = phase_ != Phase::Door                             ? DoorEnd::Refused
                        : reason == DoorConnection::BOARD_SHUTDOWN_REASON ? DoorEnd::BoardClosing
                                                                          : DoorEnd::Returned;
    frames += doorEndFrame(end, reason);
    phase_ = Phase::Ending;
    helloAlarm_.reset();
    inner_->close(shareBytes(std::move(frames)), reason);
}

void DoorLinkConnection::connectionReady() {
    if (inner_->transportLogin().kind == TransportLogin::Kind::DoorLink) {
        beginLink();
        return;
    }
    events_->connectionReady();
}

// The link's board as registered now (it may have been removed since the key was checked).
void DoorLinkConnection::beginLink() {
    phase_ = Phase::Hello;
    const std::string& holder = inner_->transportLogin().userId;
    linked_ = hub_.find(holder.substr(DOOR_LINK_USER_PREFIX.size()));
    if (!linked_) {
        refuse("the board is no longer registered", callerText(CallerText::DoorCannotTake));
        return;
    }
    info_.mode = InputMode::Character;
    helloAlarm_ = hub_.clock().after(HELLO_WAIT, [this] {
        if (phase_ == Phase::Hello)
            refuse("no hello from the door in time", callerText(CallerText::DoorCannotTake));
    });
}

void DoorLinkConnection::connectionInput(std::string_view bytes) {
    if (phase_ == Phase::Caller) {
        events_->connectionInput(bytes);
        return;
    }
    received_ += bytes.size();
    if (phase_ != Phase::Ending) {
        std::string why;
        if (frames_.feed(bytes, why)) {
            takeFrames();
        } else {
            refuse("door link: " + why, callerText(CallerText::DoorCannotTake));
        }
    }
    settleTaken();
}

void DoorLinkConnection::inputTaken(std::size_t bytes) {
    if (phase_ == Phase::Caller) {
        inner_->inputTaken(bytes);
        return;
    }
    sessionTaken_ += bytes;
    settleTaken();
}

// The link's bytes are taken at once, but for the caller's bytes handed to the session and not
// yet taken by it: so the SSH connection reads no more while the session is behind, as for any
// caller, and never stalls on a frame's own bytes. A frame begun in one read and ended in a
// later one was taken whole meanwhile; its bytes are owed back from what the session takes.
void DoorLinkConnection::settleTaken() {
    const std::size_t owed = forwarded_ - std::min(forwarded_, sessionTaken_);
    const std::size_t due = received_ - std::min(received_, owed);
    if (due <= told_) return;
    inner_->inputTaken(due - told_);
    told_ = due;
}

// Hands on the whole frames: the hello, then the caller's bytes.
void DoorLinkConnection::takeFrames() {
    std::vector<std::string> typed;
    for (DoorFrame frame; phase_ != Phase::Ending && frames_.next(frame);) {
        std::string why;
        if (phase_ == Phase::Hello) {
            if (!takeHello(frame, why)) refuse(why, callerText(CallerText::DoorCannotTake));
            continue;  // a caller now, or refused (no node free)
        }
        if (frame.kind != DoorFrameKind::Data) {
            refuse("door link: a frame the board does not take after the hello",
                   callerText(CallerText::DoorCannotTake));
            break;
        }
        forwarded_ += frame.payload.size();
        typed.push_back(std::move(frame.payload));
    }
    for (const std::string& bytes : typed) {
        if (phase_ == Phase::Door) {
            events_->connectionInput(bytes);
        } else {
            sessionTaken_ += bytes.size();  // the call ended meanwhile: nobody takes them
        }
    }
}

bool DoorLinkConnection::takeHello(const DoorFrame& frame, std::string& why) {
    if (frame.kind != DoorFrameKind::Hello) {
        why = "the door's first frame is no hello";
        return false;
    }
    if (!parseDoorHello(frame.payload, hello_, why)) return false;
    helloAlarm_.reset();
    node_ = hub_.takeNode(*linked_);
    if (!node_.held()) {
        refuse("all " + std::to_string(linked_->nodes) + " nodes of the board in use",
               callerText(CallerText::HubNodesBusy));
        return true;
    }
    info_.type = hello_.emulation == Emulation::Ansi ? "ansi" : "dumb";
    info_.width = hello_.width;
    info_.height = hello_.height;
    login_ = hub_.doorCaller(*linked_, hello_, "over SSH from " + inner_->peerAddress());
    phase_ = Phase::Door;
    events_->connectionChanged();  // the terminal of the hello, before the greeting
    if (phase_ == Phase::Door) events_->connectionReady();
    return true;
}

// The door is told why in the caller's words, then refused: the session, which has no caller
// yet, sees the connection end.
void DoorLinkConnection::refuse(const std::string& why, const char* tell) {
    const std::string board = linked_ ? linked_->name : "?";
    hub_.callLog().note(
        inner_->peerAddress(), "door link refused (" + why + ")",
        "door link of board " + board + " refused from " + inner_->peerLabel() + ": " + why);
    close(shareBytes(tell), why);
}

void DoorLinkConnection::connectionChanged() {
    if (phase_ == Phase::Caller) events_->connectionChanged();
}

void DoorLinkConnection::connectionEnded(const std::string& reason) {
    helloAlarm_.reset();
    node_.release();
    events_->connectionEnded(reason);
}

}  // namespace server
