// The telnet port: accepts TCP callers and seats each, as a TelnetConnection on one of the I/O
// threads, on the board. Closes when the board stops.
#pragma once

#include "board/net/TcpListener.h"

#include <string>

namespace server {

class IoThreads;

class TelnetListener {
public:
    TelnetListener(asio::io_context& io, Seating& board, IoThreads& ioThreads);

    // Binds to a numeric address. False with the reason in `cause`. On success logs
    // "listening on ADDR:PORT" with the port actually bound, and starts accepting.
    bool listen(const std::string& address, int port, std::string& cause) {
        return port_.listen(address, port, cause);
    }
    // The port bound once listening; 0 before. Whether the last listen failed on the port itself.
    int port() const { return port_.boundPort(); }
    bool portRefused() const { return port_.portRefused(); }

private:
    TcpListener port_;
};

}  // namespace server
