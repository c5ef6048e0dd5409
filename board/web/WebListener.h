// The web port: accepts browsers and answers each over HTTP (Boost.Beast) from the fixed routes;
// a terminal page's WebSocket becomes a WebConnection seated on the board, with the same limits
// as every other caller. Closes when the board stops.
#pragma once

#include "board/net/TcpListener.h"
#include "board/web/WebHttpSession.h"

#include <functional>
#include <memory>
#include <string>

namespace server {

class IoThreads;

class WebListener {
public:
    // `boardJson` makes the body of /api/board, the board page's facts.
    WebListener(asio::io_context& io, Seating& board, IoThreads& ioThreads,
                std::function<std::string()> boardJson);

    // Reads the page files from `webFolder` and binds to a numeric address; requests are
    // answered for the host names of webHostNames and of webAllowedOrigins' origins besides
    // localhost and the address reached. False with the reason in `cause`. On success logs
    // "web listening on ADDR:PORT" with the port bound, and starts accepting.
    bool listen(const std::string& webFolder, const std::string& address, int port,
                std::string& cause);
    // The port bound once listening; 0 before. Whether the last listen failed on the port itself.
    int port() const { return listener_.boundPort(); }
    bool portRefused() const { return listener_.portRefused(); }

private:
    void admit(asio::ip::tcp::socket socket, const asio::ip::tcp::endpoint& peer);

    Seating& board_;
    std::shared_ptr<WebPort> port_;  // shared with the open HTTP connections
    TcpListener listener_;
};

}  // namespace server
