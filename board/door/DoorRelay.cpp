// The door's relay loop on poll(2): one descriptor for the caller, one for the board's link, one
// that wakes the loop for a signal.
#include "board/door/DoorRelay.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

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
bool fromBoard(DoorCallerLine& caller, DoorBoardLink& board, DoorFrameReader& frames,
               RelayOutcome& result) {
    std::string received;
    std::string why;
    switch (board.read(received, why)) {
    case DoorBoardLink::Read::Nothing:
        return true;
    case DoorBoardLink::Read::Closed:
        result = outcome(RelayOutcome::Kind::BoardGone,
                         "the board closed the connection without ending the call");
        return false;
    case DoorBoardLink::Read::Failed:
        result =
            outcome(RelayOutcome::Kind::BoardGone, "the connection to the board failed: " + why);
        return false;
    case DoorBoardLink::Read::Bytes:
        break;
    }
    if (!frames.feed(received, why)) {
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
bool fromCaller(DoorCallerLine& caller, DoorBoardLink& board, RelayOutcome& result) {
    std::string typed;
    std::string why;
    const bool open = caller.receive(typed, why);
    if (!typed.empty()) {
        std::string frames;
        appendDoorData(frames, typed);
        if (!board.write(frames)) {
            result = outcome(RelayOutcome::Kind::BoardGone, "the connection to the board broke");
            return false;
        }
    }
    if (!open) result = outcome(RelayOutcome::Kind::CallerHungUp, why);
    return open;
}

}  // namespace

RelayOutcome relayCall(DoorCallerLine& caller, DoorBoardLink& board, int stopFd) {
    DoorFrameReader frames;
    RelayOutcome result;
    for (;;) {
        pollfd watched[] = {
            {board.pollFd(), POLLIN, 0}, {caller.readFd(), POLLIN, 0}, {stopFd, POLLIN, 0}};
        const bool held = board.holdsInput();
        if (::poll(watched, 3, held ? 0 : -1) < 0) {
            if (errno == EINTR) continue;
            return outcome(RelayOutcome::Kind::BoardGone,
                           "poll failed: " + std::string(std::strerror(errno)));
        }
        // The board first: its End frame may arrive together with the caller's hang-up.
        if ((held || (watched[0].revents & READABLE)) &&
            !fromBoard(caller, board, frames, result)) {
            return result;
        }
        if ((watched[1].revents & (READABLE | POLLNVAL)) && !fromCaller(caller, board, result)) {
            return result;
        }
        if (watched[2].revents & READABLE) {
            return outcome(RelayOutcome::Kind::Stopped, "stopped by a signal");
        }
    }
}

}  // namespace server
