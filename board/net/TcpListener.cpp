// Binding and accepting on one of the board's ports.
#include "board/net/TcpListener.h"

#include "board/loop/EventLog.h"
#include "board/net/EndpointText.h"

#include <unistd.h>

namespace server {
namespace {

constexpr auto ACCEPT_RETRY = std::chrono::milliseconds(200);

}  // namespace

TcpListener::TcpListener(asio::io_context& io, Seating& board, std::string what, Admit admit,
                         Place place)
    : board_(board),
      what_(std::move(what)),
      admit_(std::move(admit)),
      place_(std::move(place)),
      acceptor_(io),
      acceptRetry_(io) {
    board_.whenStopping([this] {
        boost::system::error_code ignored;
        acceptor_.close(ignored);
        acceptRetry_.cancel();
    });
}

bool TcpListener::listen(const std::string& address, int port, std::string& cause) {
    boost::system::error_code ec;
    const asio::ip::address ip = asio::ip::make_address(address, ec);
    if (ec) {
        cause = "Not a numeric address: " + address + ".";
        return false;
    }
    const asio::ip::tcp::endpoint endpoint(ip, static_cast<unsigned short>(port));
    acceptor_.open(endpoint.protocol(), ec);
    if (!ec) acceptor_.set_option(asio::ip::tcp::acceptor::reuse_address(true), ec);
    if (!ec) acceptor_.bind(endpoint, ec);
    if (!ec) acceptor_.listen(asio::socket_base::max_listen_connections, ec);
    portRefused_ = static_cast<bool>(ec);
    if (ec) {
        cause = "Cannot listen " + (what_.empty() ? "" : "for " + what_) + "on " +
                endpointText(endpoint) + ": " + ec.message() + ".";
        return false;
    }
    logEvent(what_ + "listening on " + endpointText(acceptor_.local_endpoint()));
    acceptNext();
    return true;
}

int TcpListener::boundPort() const {
    boost::system::error_code ec;
    const asio::ip::tcp::endpoint bound = acceptor_.local_endpoint(ec);
    return ec ? 0 : bound.port();
}

// Sockets are accepted on the listener's own loop and only then moved to their place: an accept
// still waiting when the board stops is dropped with the listener's loop, so it must not hold a
// socket of a loop that has gone before it.
void TcpListener::acceptNext() {
    acceptor_.async_accept(
        [this](const boost::system::error_code& ec, asio::ip::tcp::socket socket) {
            if (board_.stopping() || ec == asio::error::operation_aborted) return;
            if (ec) {
                logEvent(what_ + "accept failed: " + ec.message());
                acceptRetry_.expires_after(ACCEPT_RETRY);
                acceptRetry_.async_wait([this](const boost::system::error_code& waitError) {
                    if (!waitError && !board_.stopping()) acceptNext();
                });
                return;
            }
            // Every port of the board is interactive: a line leaves at once instead of waiting,
            // under Nagle's rule, for the peer's delayed ACK of the one before (up to 40 ms).
            boost::system::error_code ignored;
            socket.set_option(asio::ip::tcp::no_delay(true), ignored);
            boost::system::error_code peerError;
            const asio::ip::tcp::endpoint peer = socket.remote_endpoint(peerError);
            if (!peerError) admit_(placed(std::move(socket)), peer);  // else gone before we looked
            acceptNext();
        });
}

// Always a socket of the place's loop; closed when the move fails (the caller then hangs up).
asio::ip::tcp::socket TcpListener::placed(asio::ip::tcp::socket socket) {
    if (!place_) return socket;
    asio::ip::tcp::socket moved(place_());
    boost::system::error_code ec;
    const asio::ip::tcp::endpoint local = socket.local_endpoint(ec);
    if (ec) return moved;
    const int descriptor = socket.release(ec);
    if (ec) return moved;
    moved.assign(local.protocol(), descriptor, ec);
    if (ec) ::close(descriptor);
    return moved;
}

}  // namespace server
