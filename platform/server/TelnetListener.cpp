// Accepting telnet callers.
#include "platform/server/TelnetListener.h"

#include "platform/server/EventLog.h"
#include "platform/server/Switchboard.h"
#include "platform/server/TelnetConnection.h"

namespace server {
namespace {

constexpr auto ACCEPT_RETRY = std::chrono::milliseconds(200);

}  // namespace

TelnetListener::TelnetListener(asio::io_context& io, Switchboard& switchboard)
    : switchboard_(switchboard), acceptor_(io), acceptRetry_(io) {
    switchboard_.whenStopping([this] {
        boost::system::error_code ignored;
        acceptor_.close(ignored);
        acceptRetry_.cancel();
    });
}

bool TelnetListener::listen(const std::string& address, int port, std::string& cause) {
    boost::system::error_code ec;
    const asio::ip::address ip = asio::ip::make_address(address, ec);
    if (ec) {
        cause = "not a numeric address: " + address;
        return false;
    }
    const asio::ip::tcp::endpoint endpoint(ip, static_cast<unsigned short>(port));
    acceptor_.open(endpoint.protocol(), ec);
    if (!ec) acceptor_.set_option(asio::ip::tcp::acceptor::reuse_address(true), ec);
    if (!ec) acceptor_.bind(endpoint, ec);
    if (!ec) acceptor_.listen(asio::socket_base::max_listen_connections, ec);
    if (ec) {
        cause =
            "cannot listen on " + TelnetConnection::endpointText(endpoint) + ": " + ec.message();
        return false;
    }
    logEvent("listening on " + TelnetConnection::endpointText(acceptor_.local_endpoint()));
    acceptNext();
    return true;
}

void TelnetListener::acceptNext() {
    acceptor_.async_accept([this](const boost::system::error_code& ec,
                                  asio::ip::tcp::socket socket) {
        if (switchboard_.stopping() || ec == asio::error::operation_aborted) return;
        if (ec) {
            logEvent("accept failed: " + ec.message());
            acceptRetry_.expires_after(ACCEPT_RETRY);
            acceptRetry_.async_wait([this](const boost::system::error_code& waitError) {
                if (!waitError && !switchboard_.stopping()) acceptNext();
            });
            return;
        }
        boost::system::error_code peerError;
        const asio::ip::tcp::endpoint peer = socket.remote_endpoint(peerError);
        if (!peerError) {  // else gone before we looked
            const auto wait = std::chrono::milliseconds(switchboard_.config().negotiationWaitMs);
            switchboard_.seat(std::make_shared<TelnetConnection>(std::move(socket), peer, wait));
        }
        acceptNext();
    });
}

}  // namespace server
