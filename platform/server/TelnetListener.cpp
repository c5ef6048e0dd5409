// Accepting telnet callers.
#include "platform/server/TelnetListener.h"

#include "platform/server/Switchboard.h"
#include "platform/server/TelnetConnection.h"

namespace server {

TelnetListener::TelnetListener(asio::io_context& io, Switchboard& switchboard)
    : port_(io, switchboard, "",
            [&switchboard](asio::ip::tcp::socket socket, const asio::ip::tcp::endpoint& peer) {
                const auto wait = std::chrono::milliseconds(switchboard.config().negotiationWaitMs);
                switchboard.seat(std::make_shared<TelnetConnection>(std::move(socket), peer, wait));
            }) {}

}  // namespace server
