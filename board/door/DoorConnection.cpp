// The door connection: the hello first, then Data frames both ways (read while the session keeps
// up, InputFlow), and an End frame that tells the door whether its caller goes back to the
// calling board or the board is closing.
#include "board/door/DoorConnection.h"

#include "board/CallerTexts.h"
#include "board/door/DoorIdentity.h"
#include "board/loop/CallLog.h"
#include "board/loop/EventLog.h"
#include "board/net/StreamRead.h"

#include <sys/socket.h>

namespace server {
namespace {

constexpr size_t MAX_TYPED_AHEAD = 1024;  // caller bytes kept before the session starts

// The door process behind the socket, from the kernel: the door cannot make this up.
std::string doorProcessText(DoorConnection::Socket& socket) {
    ucred peer{};
    socklen_t length = sizeof peer;
    if (getsockopt(socket.native_handle(), SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0) {
        return "door";
    }
    return "door pid " + std::to_string(peer.pid) + " uid " + std::to_string(peer.uid);
}

}  // namespace

DoorConnection::DoorConnection(Socket socket, CallLog& log)
    : socket_(std::move(socket)),
      log_(log),
      helloTimer_(socket_.get_executor()),
      address_("door"),
      label_(doorProcessText(socket_)) {
    info_.mode = InputMode::Character;  // the calling board's terminal sends each key
}

void DoorConnection::awaitHello(std::chrono::milliseconds wait, DoorHelloGate::Place place,
                                HelloDone done) {
    place_ = std::move(place);
    helloDone_ = std::move(done);
    helloTimer_.expires_after(wait);
    helloTimer_.async_wait([self = shared_from_this()](const boost::system::error_code& ec) {
        if (!ec && !self->helloTaken_) self->refuse("no hello from the door in time");
    });
    readNext();
}

void DoorConnection::start(Events& events) {
    events_ = &events;
    place_.release();  // the channel holds the descriptor from here
    asio::post(socket_.get_executor(), [self = shared_from_this()] {
        if (self->life_.closing()) return;
        self->life_.reportReady(*self->events_);
        std::string typed;
        typed.swap(self->typedAhead_);
        if (!typed.empty() && !self->life_.closing()) self->report(typed);
    });
}

void DoorConnection::report(const std::string& typed) {
    input_.reported(typed.size());
    events_->connectionInput(typed);
}

void DoorConnection::inputTaken(std::size_t bytes) {
    if (input_.taken(bytes) && !life_.ended()) readNext();
}

void DoorConnection::readNext() {
    readStream(shared_from_this(), socket_, readBuffer_, life_, &DoorConnection::received,
               &DoorConnection::end);
}

void DoorConnection::received(std::size_t length) {
    std::string why;
    if (!frames_.feed({readBuffer_.data(), length}, why)) {
        end("door: " + why);
        return;
    }
    if (takeFrames() && !life_.ended() && input_.mayRead()) readNext();
}

// Hands on every whole frame. False when the door broke the protocol (the connection then ends).
bool DoorConnection::takeFrames() {
    for (DoorFrame frame; frames_.next(frame);) {
        std::string why;
        if (!helloTaken_) {
            if (!takeHello(frame, why)) {
                refuse(why);
                return false;
            }
            continue;
        }
        if (frame.kind != DoorFrameKind::Data) {
            end("door: a frame the board does not take after the hello");
            return false;
        }
        if (life_.closing()) continue;
        if (life_.ready() && typedAhead_.empty()) {
            report(frame.payload);
        } else {
            typedAhead_.append(frame.payload, 0, MAX_TYPED_AHEAD - typedAhead_.size());
        }
        if (life_.ended()) return false;
    }
    return true;
}

bool DoorConnection::takeHello(const DoorFrame& frame, std::string& why) {
    if (frame.kind != DoorFrameKind::Hello) {
        why = "the door's first frame is no hello";
        return false;
    }
    if (!parseDoorHello(frame.payload, hello_, why)) return false;
    helloTaken_ = true;
    helloTimer_.cancel();
    info_.type = hello_.emulation == Emulation::Ansi ? "ansi" : "dumb";
    info_.width = hello_.width;
    info_.height = hello_.height;
    address_ = "door:" + doorNamePart(hello_.board, DOOR_BOARD_PART_MAX) + "/" +
               std::to_string(hello_.node);
    label_ += " for " + logSafe(hello_.board) + " node " + std::to_string(hello_.node);
    helloDone_(shared_from_this());
    return true;
}

void DoorConnection::refuse(const std::string& why) {
    log_.note(address_, "refused (" + why + ")", "refused " + label_ + ": " + why);
    close(shareBytes(callerText(CallerText::DoorCannotTake)), why);
}

void DoorConnection::send(SharedBytes bytes) {
    if (life_.closing() || !bytes) return;
    std::string frames;
    if (hello_.emulation == Emulation::Ascii) {
        std::string ascii;
        ascii_.filter(*bytes, ascii);
        appendDoorData(frames, ascii);
    } else {
        appendDoorData(frames, *bytes);
    }
    queueFrames(frames);
}

void DoorConnection::queueFrames(const std::string& frames) {
    if (life_.ended()) return;
    writes_.push(frames);
    writeNext();
}

// Writes what is queued; a close ends the connection once all of it, its End frame last, is
// written.
void DoorConnection::writeNext() {
    writes_.flush(shared_from_this(), [this](const boost::system::error_code& ec) {
        if (const auto why = life_.endAfterWrite(ec)) end(*why);
    });
}

// A connection that was never started is a refusal; a board that stops is closing; any other
// end returns the caller to the calling board.
void DoorConnection::close(SharedBytes goodbye, const std::string& reason) {
    if (life_.closing()) return;
    send(std::move(goodbye));
    life_.close(reason);
    const DoorEnd kind = !events_                          ? DoorEnd::Refused
                         : reason == BOARD_SHUTDOWN_REASON ? DoorEnd::BoardClosing
                                                           : DoorEnd::Returned;
    queueFrames(doorEndFrame(kind, reason));
}

// Hangs up now. When no write is under way, what is queued (the End frame of an earlier close)
// is still offered to the socket once, without waiting.
void DoorConnection::abort(const std::string& reason) {
    if (life_.ended()) return;
    writes_.offerNow();
    end(life_.closeReasonOr(reason));
}

// Closes the socket at once; the report follows from the event loop, never from inside a call
// that the session made.
void DoorConnection::end(const std::string& reason) {
    if (!life_.end(reason)) return;
    boost::system::error_code ignored;
    socket_.shutdown(Socket::shutdown_both, ignored);
    socket_.close(ignored);
    place_.release();
    helloTimer_.cancel();
    writes_.clear();
    life_.reportEndSoon(socket_.get_executor(), shared_from_this(), events_);
}

}  // namespace server
