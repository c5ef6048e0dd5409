// The door's relay between the caller's line and the board's link (its door socket, or a hub's
// SSH channel): what the caller types goes to the board in Data frames, the board's Data frames
// go to the caller, until the caller hangs up, the board ends the call or goes away, or a
// signal stops the door.
#pragma once

#include "board/door/DoorBoardLink.h"
#include "board/door/DoorCallerLine.h"
#include "board/door/DoorProtocol.h"

#include <string>

namespace server {

struct RelayOutcome {
    enum class Kind : uint8_t {
        Ended,         // the board sent its End frame: `end` says why
        CallerHungUp,  // the caller's line closed or failed
        BoardGone,     // the link closed or broke without an End frame
        Stopped,       // a signal came in on stopFd
    };
    Kind kind = Kind::BoardGone;
    DoorEnd end = DoorEnd::Returned;
    std::string reason;  // for the door's message
};

// Relays until one of the outcomes above. `stopFd` becomes readable when the door is told to
// stop (a signal handler writes to it).
RelayOutcome relayCall(DoorCallerLine& caller, DoorBoardLink& board, int stopFd);

}  // namespace server
