// A caller that another board sent through `bbshost door`: the door's Unix-domain socket, its
// frames and its hello (who the caller is, vouched for by the door), seen by the session as a
// Connection. Output for an ASCII terminal goes through the ASCII filter. The board's end of a
// call is told to the door in an End frame, so the door knows how to return to its board.
#pragma once

#include "board/door/AsciiFilter.h"
#include "board/door/DoorHelloGate.h"
#include "board/door/DoorProtocol.h"
#include "board/loop/Asio.h"
#include "board/net/Connection.h"
#include "board/net/ConnectionLife.h"
#include "board/net/InputFlow.h"
#include "board/net/WriteQueue.h"

#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace server {

class CallLog;

class DoorConnection : public Connection, public std::enable_shared_from_this<DoorConnection> {
public:
    using Socket = asio::local::stream_protocol::socket;
    // Called once the hello is in and checked: the listener seats the connection from here.
    using HelloDone = std::function<void(const std::shared_ptr<DoorConnection>& connection)>;

    // The reason the switchboard gives when it stops; such an end tells the door the board is
    // closing rather than that the call is over.
    static constexpr const char* BOARD_SHUTDOWN_REASON = "board shutdown";

    // Refusals are logged through `log`.
    DoorConnection(Socket socket, CallLog& log);

    // Reads the door's hello within `wait`, then calls `done`. A hello that is broken, late or
    // missing is refused: the door is told why and the socket closed, with a log line. `place`
    // is held until the connection is started on a channel or its socket is closed.
    void awaitHello(std::chrono::milliseconds wait, DoorHelloGate::Place place, HelloDone done);
    const DoorHello& hello() const { return hello_; }

    void start(Events& events) override;
    void send(SharedBytes bytes) override;
    std::size_t pendingBytes() const override { return writes_.pending(); }
    void close(SharedBytes goodbye, const std::string& reason) override;
    void abort(const std::string& reason) override;
    void inputTaken(std::size_t bytes) override;
    const TerminalInfo& terminal() const override { return info_; }
    const std::string& peerAddress() const override { return address_; }
    std::string peerLabel() const override { return label_; }

private:
    void readNext();
    void received(std::size_t length);
    bool takeFrames();
    void report(const std::string& typed);
    bool takeHello(const DoorFrame& frame, std::string& why);
    void refuse(const std::string& why);
    void queueFrames(const std::string& frames);
    void writeNext();
    void end(const std::string& reason);

    Socket socket_;
    CallLog& log_;
    DoorHelloGate::Place place_;  // among the door connections without a channel
    asio::steady_timer helloTimer_;
    HelloDone helloDone_;
    DoorFrameReader frames_;
    DoorHello hello_;
    bool helloTaken_ = false;
    TerminalInfo info_;
    AsciiFilter ascii_;         // output for an ASCII terminal
    std::string address_;       // "door:BOARD/NODE", the key of the per-address limit
    std::string label_;         // the door process and the caller's board, for the log
    std::string typedAhead_;    // the caller's bytes that came before start()
    Events* events_ = nullptr;  // null until start(): a refused connection reports nothing
    ConnectionLife life_;
    InputFlow input_;  // the caller's bytes reported and not yet taken
    std::array<char, 4096> readBuffer_{};
    WriteQueue<Socket> writes_{socket_};
};

}  // namespace server
