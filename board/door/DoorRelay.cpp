// The door's relay loop on poll(2): one descriptor for the caller, one for the board, one that
// wakes the loop for a signal.
#include "board/door/DoorRelay.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace server {
namespace {

constexpr short READABLE = POLLIN | POLLHUP | POLLERR;

RelayOutcome outcome(RelayOutcome::Kind kind, std::string reason) {
    RelayOutcome result;
    result.kind = kind;
    result.reason = std::move(reason);
    return result;
}

// Reads from the board and hands its frames on. True while the call goes on; otherwise
// `result` says how it ended.
bool fromBoard(DoorCallerLine& caller, int boardFd, DoorFrameReader& frames, RelayOutcome& result) {
    char buffer[8192];
    ssize_t got;
    do {
        got = ::read(boardFd, buffer, sizeof buffer);
    } while (got < 0 && errno == EINTR);
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
    if (got <= 0) {
        result = outcome(
            RelayOutcome::Kind::BoardGone,
            got == 0 ? "the board closed the connection without ending the call"
                     : "the connection to the board failed: " + std::string(std::strerror(errno)));
        return false;
    }
    std::string why;
    if (!frames.feed({buffer, static_cast<size_t>(got)}, why)) {
        result = outcome(RelayOutcome::Kind::BoardGone, "the board sent a broken frame: " + why);
        return false;
    }
    for (DoorFrame frame; frames.next(frame);) {
        if (frame.kind == DoorFrameKind::Data) {
            if (!caller.send(frame.payload)) {
                result = outcome(RelayOutcome::Kind::CallerHungUp, "the caller hung up");
                return false;
            }
        } else if (frame.kind == DoorFrameKind::End && !frame.payload.empty()) {
            result = outcome(RelayOutcome::Kind::Ended, frame.payload.substr(1));
            result.end = static_cast<DoorEnd>(frame.payload[0]);
            return false;
        } else {
            result = outcome(RelayOutcome::Kind::BoardGone,
                             "the board sent a frame a door does not take");
            return false;
        }
    }
    return true;
}

// Reads what the caller typed and sends it to the board. True while the call goes on.
bool fromCaller(DoorCallerLine& caller, int boardFd, RelayOutcome& result) {
    std::string typed;
    std::string why;
    const bool open = caller.receive(typed, why);
    if (!typed.empty()) {
        std::string frames;
        appendDoorData(frames, typed);
        if (!writeAll(boardFd, frames)) {
            result = outcome(RelayOutcome::Kind::BoardGone, "the connection to the board broke");
            return false;
        }
    }
    if (!open) result = outcome(RelayOutcome::Kind::CallerHungUp, why);
    return open;
}

}  // namespace

RelayOutcome relayCall(DoorCallerLine& caller, int boardFd, int stopFd) {
    DoorFrameReader frames;
    RelayOutcome result;
    for (;;) {
        pollfd watched[] = {
            {boardFd, POLLIN, 0}, {caller.readFd(), POLLIN, 0}, {stopFd, POLLIN, 0}};
        if (::poll(watched, 3, -1) < 0) {
            if (errno == EINTR) continue;
            return outcome(RelayOutcome::Kind::BoardGone,
                           "poll failed: " + std::string(std::strerror(errno)));
        }
        // The board first: its End frame may arrive together with the caller's hang-up.
        if ((watched[0].revents & READABLE) && !fromBoard(caller, boardFd, frames, result)) {
            return result;
        }
        if ((watched[1].revents & (READABLE | POLLNVAL)) && !fromCaller(caller, boardFd, result)) {
            return result;
        }
        if (watched[2].revents & READABLE) {
            return outcome(RelayOutcome::Kind::Stopped, "stopped by a signal");
        }
    }
}

}  // namespace server
