// A linked board's caller dialled in by rlogin: a TCP socket on the board's event loop, its
// handshake read first (the secret and the caller's alias), then the caller's raw bytes with the
// window-size sequence taken out; seen by the session as a Connection whose caller is a door
// caller of the board (TransportLogin::Door), named from its registration. Output for an ASCII
// terminal ("dumb") goes through the ASCII filter. Kept as small as the door connection beside
// it, on the connection life every transport shares (ConnectionLife); the RloginListener checks
// the address and the secret.
#pragma once

#include "board/door/AsciiFilter.h"
#include "board/door/DoorHelloGate.h"
#include "board/door/DoorProtocol.h"
#include "board/door/HubLinks.h"
#include "board/door/RloginProtocol.h"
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

class RloginConnection : public Connection, public std::enable_shared_from_this<RloginConnection> {
public:
    using Socket = asio::ip::tcp::socket;
    using Handshaken = std::function<void(const std::shared_ptr<RloginConnection>& connection)>;

    RloginConnection(Socket socket, std::string address, std::string label, CallLog& log);

    // Reads the handshake within `wait`, then calls `done`; a broken or late one is refused
    // (logged, the socket closed). `place` is held until the connection has a channel or ends.
    void awaitHandshake(std::chrono::milliseconds wait, DoorHelloGate::Place place,
                        Handshaken done);
    const RloginHello& hello() const { return handshake_.hello(); }
    // The secret of the handshake, once: the connection keeps no copy.
    std::string takeSecret() { return handshake_.takeClientUser(); }

    // The handshake is accepted for `board`'s caller on `node`: the client is told, and asked for
    // its window size. Seat the connection next.
    void accept(HubLinks& hub, const LinkedBoard& board, HubLinks::Node node);
    // Tells the client why (a caller text; none: hangs up without a word) and hangs up; nothing
    // more is read.
    void refuse(const std::string& tell, const std::string& why);

    void start(Events& events) override;
    void send(SharedBytes bytes) override;
    std::size_t pendingBytes() const override { return writes_.pending(); }
    void close(SharedBytes goodbye, const std::string& reason) override;
    void abort(const std::string& reason) override;
    void inputTaken(std::size_t bytes) override;
    const TerminalInfo& terminal() const override { return info_; }
    const std::string& peerAddress() const override { return address_; }
    std::string peerLabel() const override { return label_; }
    TransportLogin transportLogin() const override { return login_; }

private:
    void readNext();
    void received(std::size_t length);
    void takeHandshake(std::string_view bytes);
    void takeInput(std::string_view bytes);
    void writeNext();
    void end(const std::string& reason);

    Socket socket_;
    std::string address_;
    std::string label_;
    CallLog& log_;
    DoorHelloGate::Place place_;  // among the connections without a channel
    asio::steady_timer handshakeTimer_;
    Handshaken handshaken_;
    RloginHandshake handshake_;
    bool handshakeTaken_ = false;
    RloginInput input_;
    HubLinks* hub_ = nullptr;  // set by accept()
    std::optional<LinkedBoard> board_;
    HubLinks::Node node_;   // the board's node this caller takes
    DoorHello door_;        // the caller as a door hello: alias, board, emulation
    TransportLogin login_;  // the door caller, made at start
    TerminalInfo info_;
    AsciiFilter ascii_;
    std::string typedAhead_;    // the caller's bytes before start()
    Events* events_ = nullptr;  // null until start(): a refused connection reports nothing
    ConnectionLife life_;
    InputFlow flow_;
    std::array<char, 4096> readBuffer_{};
    WriteQueue<Socket> writes_{socket_};
};

}  // namespace server
