// A listening TCP port of the board: bound to a numeric address, accepting until the board
// stops, pausing after a failed accept (out of descriptors), and handing each new socket with
// its peer to the transport that owns the port.
#pragma once

#include "board/loop/Asio.h"
#include "board/net/Seating.h"

#include <functional>
#include <string>

namespace server {

class TcpListener {
public:
    using Admit = std::function<void(asio::ip::tcp::socket, const asio::ip::tcp::endpoint& peer)>;
    // The event loop each accepted socket is made for (an I/O thread's); null: the listener's.
    using Place = std::function<asio::io_context&()>;

    // `what` names the port in the log ("" for telnet, "web "): "<what>listening on ADDR:PORT".
    TcpListener(asio::io_context& io, Seating& board, std::string what, Admit admit,
                Place place = nullptr);

    // Binds to a numeric address and starts accepting. False with the reason in `cause`.
    bool listen(const std::string& address, int port, std::string& cause);
    // The port bound once listening (the one the system chose for port 0); 0 before.
    int boundPort() const;
    // True when the last listen failed on the port itself (taken, or not allowed).
    bool portRefused() const { return portRefused_; }

private:
    void acceptNext();
    // The accepted socket moved to the loop `place_` names (as it is without one).
    asio::ip::tcp::socket placed(asio::ip::tcp::socket socket);

    Seating& board_;
    std::string what_;
    Admit admit_;
    Place place_;
    asio::ip::tcp::acceptor acceptor_;
    asio::steady_timer acceptRetry_;  // pause after an accept failure
    bool portRefused_ = false;
};

}  // namespace server
