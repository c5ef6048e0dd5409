// Accepting rlogin calls: the address first, then the handshake and the secret, then a node.
#include "board/door/RloginListener.h"

#include "board/CallerTexts.h"
#include "board/accounts/LoginDesk.h"
#include "board/door/DropFile.h"
#include "board/door/HubLinks.h"
#include "board/door/RloginConnection.h"
#include "board/net/EndpointText.h"

namespace server {
namespace {

// The peer's address as the registry keeps it: an IPv4 caller of a dual-stack port as IPv4.
std::string registryAddress(const asio::ip::address& address) {
    if (address.is_v6() && address.to_v6().is_v4_mapped())
        return asio::ip::make_address_v4(asio::ip::v4_mapped, address.to_v6()).to_string();
    return address.to_string();
}

}  // namespace

RloginListener::RloginListener(asio::io_context& io, Seating& board, LoginDesk& desk, HubLinks& hub)
    : board_(board),
      desk_(desk),
      hub_(hub),
      withoutChannel_(MOST_WITHOUT_CHANNEL, [] {}),
      tcp_(io, board, "rlogin ",
           [this](asio::ip::tcp::socket socket, const asio::ip::tcp::endpoint& peer) {
               admit(std::move(socket), peer);
           }) {}

bool RloginListener::listen(const std::string& address, int port, std::string& cause) {
    return tcp_.listen(address, port, cause);
}

// An address no board dials from, or a crowd of handshakes, is closed at once: nothing of it is
// read.
void RloginListener::admit(asio::ip::tcp::socket socket, const asio::ip::tcp::endpoint& peer) {
    const std::string address = registryAddress(peer.address());
    const std::string label = endpointText(peer) + " by rlogin";
    const char* refusal = nullptr;
    if (hub_.dialingFrom(address).empty()) {
        refusal = "not the address of a linked board";
    } else if (withoutChannel_.full()) {
        refusal = "too many rlogin handshakes at once";
    }
    if (refusal != nullptr) {
        board_.callLog().note(address, std::string("refused (") + refusal + ")",
                              "refused " + label + ": " + refusal);
        boost::system::error_code ignored;
        socket.close(ignored);
        return;
    }
    auto connection =
        std::make_shared<RloginConnection>(std::move(socket), address, label, board_.callLog());
    connection->awaitHandshake(HANDSHAKE_WAIT, withoutChannel_.take(),
                               [this](const auto& done) { checkSecret(done); });
}

// The secret against the hashes of the boards registered for the address, by the login desk (on
// a password worker, constant-time Argon2id checks, the address's throttle).
void RloginListener::checkSecret(const std::shared_ptr<RloginConnection>& connection) {
    const std::string fault = nameFault(connection->hello().serverUser, DropFile::MAX_NAME);
    if (connection->hello().serverUser.empty() || !fault.empty()) {
        connection->refuse(callerText(CallerText::DoorCannotTake),
                           "the alias " + (fault.empty() ? "is empty" : fault));
        return;
    }
    std::vector<std::pair<std::string, std::string>> hashes;  // name, hash
    for (const LinkedBoard& board : hub_.dialingFrom(connection->peerAddress()))
        hashes.emplace_back(board.name, board.rloginSecretHash);
    desk_.checkLinkSecret(
        connection->peerAddress(), std::move(hashes), connection->takeSecret(),
        [this, connection](const std::string& matched) { secretChecked(connection, matched); });
}

// The board whose secret it was, as registered now: one removed meanwhile, or no longer
// dialing from this address, takes no call.
void RloginListener::secretChecked(const std::shared_ptr<RloginConnection>& connection,
                                   const std::string& matched) {
    if (board_.stopping()) {
        connection->refuse(callerText(CallerText::DoorCannotTake), "the board is closing down");
        return;
    }
    std::optional<LinkedBoard> linked;
    for (LinkedBoard& board : hub_.dialingFrom(connection->peerAddress())) {
        if (!matched.empty() && board.name == matched) linked = std::move(board);
    }
    if (!linked) {
        connection->refuse(callerText(CallerText::DoorCannotTake), "a wrong secret");
        return;
    }
    HubLinks::Node node = hub_.takeNode(*linked);
    if (!node.held()) {
        connection->refuse(callerText(CallerText::HubNodesBusy),
                           "all " + std::to_string(linked->nodes) + " nodes of the board " +
                               linked->name + " in use");
        return;
    }
    connection->accept(hub_, *linked, std::move(node));
    board_.seat(connection);
}

}  // namespace server
