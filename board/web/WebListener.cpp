// Accepting browsers on the web port, within the caps of open HTTP connections.
#include "board/web/WebListener.h"

#include "board/net/EndpointText.h"

namespace server {

WebListener::WebListener(asio::io_context& io, Seating& board, IoThreads& ioThreads,
                         std::function<std::string()> boardJson)
    : board_(board),
      port_(std::make_shared<WebPort>(board, ioThreads)),
      listener_(io, board, "web ",
                [this](asio::ip::tcp::socket socket, const asio::ip::tcp::endpoint& peer) {
                    admit(std::move(socket), peer);
                }) {
    port_->site.boardJson = std::move(boardJson);
}

bool WebListener::listen(const std::string& webFolder, const std::string& address, int port,
                         std::string& cause) {
    if (!port_->assets.load(webFolder, cause)) return false;
    port_->site.assets = &port_->assets;
    const BoardConfig& config = board_.config();
    port_->site.allowedOrigins = config.webAllowedOrigins;
    port_->site.hostNames = config.webHostNames;
    for (const std::string& origin : config.webAllowedOrigins) {
        const std::string_view authority = std::string_view(origin).substr(origin.find("://") + 3);
        port_->site.hostNames.emplace_back(authorityName(authority));
    }
    return listener_.listen(address, port, cause);
}

// At a cap, the connection there whose request has been incomplete the longest is dropped for
// the new one; when every connection there is being answered, the new one is closed at once: it
// has sent nothing yet that could be answered.
void WebListener::admit(asio::ip::tcp::socket socket, const asio::ip::tcp::endpoint& peer) {
    const std::string address = peer.address().to_string();
    const bool proxy = address == board_.config().webTrustedProxy;
    const WebHttpCaps::Admission admission = port_->caps.admit(address, !proxy);
    if (!admission.admitted) {
        board_.callLog().note(address, "web refused (too many open connections)",
                              "web refused " + endpointText(peer) + ": too many open connections");
        boost::system::error_code ignored;
        socket.close(ignored);
        return;
    }
    if (const auto slowest = port_->sessions.find(admission.dropped);
        slowest != port_->sessions.end())
        slowest->second->drop();
    std::make_shared<WebHttpSession>(port_, std::move(socket), address, endpointText(peer),
                                     admission.id)
        ->start();
}

}  // namespace server
