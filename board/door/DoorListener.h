// The door socket: a Unix-domain socket in the data directory, readable and writable by the
// board's user and group only (those permissions are the door's credential), on which `bbshost
// door` brings callers of other boards. Each door caller is seated on the board like
// any caller, but logged on at once under a door user-ID and taken straight into the game.
// Connections not yet on a channel are few at a time (DoorHelloGate), so door clients cannot
// take the descriptors the board's other callers need.
#pragma once

#include "board/door/DoorHelloGate.h"
#include "board/loop/Asio.h"
#include "board/net/Seating.h"
#include "board/session/DirectCall.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace server {

class DoorConnection;

class DoorListener {
public:
    // From the accept to the hello: a door sends its hello as soon as it has connected, so
    // this is short, and a silent connection gives its place back soon.
    static constexpr auto HELLO_WAIT = std::chrono::seconds(3);

    // A door caller with what the door's hello told of it: seated without a login or the menu.
    using SeatDirect = std::function<void(std::shared_ptr<Connection>, DirectCall)>;

    DoorListener(asio::io_context& io, Seating& board, SeatDirect seatDirect);
    ~DoorListener();  // removes the socket file
    DoorListener(const DoorListener&) = delete;
    DoorListener& operator=(const DoorListener&) = delete;

    // Makes the door socket in the working directory (the data directory) and starts accepting.
    // A socket file left by a board that is gone is replaced; one that answers belongs to another
    // board, and then this fails. False with `cause`. At most DOOR_CONNECTIONS_WITHOUT_CHANNEL
    // accepted connections are without a channel at once; while they are, accepting pauses.
    bool listen(std::string& cause);

private:
    void acceptNext();
    void pauseAccepting();
    void seatDoorCaller(const std::shared_ptr<DoorConnection>& connection);
    void closeSocket();

    Seating& board_;
    SeatDirect seatDirect_;
    asio::local::stream_protocol::acceptor acceptor_;
    asio::steady_timer acceptRetry_;      // pause after an accept failure (out of descriptors)
    std::vector<std::string> sysopKeys_;  // for door callers at doorSysopLevel and above
    DoorHelloGate withoutChannel_;        // accepted connections not yet on a channel
    bool listening_ = false;              // the socket file is ours to remove
    bool paused_ = false;                 // no accept waits: withoutChannel_ was full
};

}  // namespace server
