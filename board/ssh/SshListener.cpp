// The SSH port: libssh's settings, and the TCP listener that makes an SshConnection of each
// caller, on the next I/O thread, and seats it.
#include "board/ssh/SshListener.h"

#include "board/net/IoThreads.h"
#include "board/net/RelayedConnection.h"
#include "board/ssh/SshConnection.h"
#include "board/ssh/SshServerSettings.h"

namespace server {

// Accepting a caller takes two callbacks: the last one picks the I/O thread whose io_context a
// socket is made for, and the first turns the accepted socket into a relayed SshConnection and
// seats it. The first captures this and reads bind_ and login_ for each caller, so the listener
// must stay at its address while callers are accepted.
SshListener::SshListener(asio::io_context& io, Seating& board, IoThreads& ioThreads,
                         LoginDesk& desk, AccountStore& accounts, Wrap wrap)
    : login_(io, desk, accounts),
      tcp_(
          io, board, "SSH ",
          [this, &board, &ioThreads, wrap = std::move(wrap)](asio::ip::tcp::socket socket,
                                                             const asio::ip::tcp::endpoint& peer) {
              // Looked up before the socket is moved into the connection below.
              IoThread& thread = ioThreads.threadOf(socket);
              const auto gathering = std::chrono::milliseconds(board.config().coalesceMilliseconds);
              auto ssh = std::make_shared<SshConnection>(std::move(socket), peer, bind_, login_,
                                                         gathering);
              std::shared_ptr<Connection> relayed =
                  RelayedConnection::make(ioThreads, thread, std::move(ssh));
              board.seat(wrap ? wrap(std::move(relayed)) : std::move(relayed));
          },
          [&ioThreads]() -> asio::io_context& { return ioThreads.next().io(); }) {}

bool SshListener::listen(const std::string& address, int port, const SshHostKey& hostKey,
                         std::string& cause) {
    // Set before the port opens, because each accepted caller is given bind_; when it is null, no
    // port is opened.
    bind_ = makeSshServerSettings(hostKey, cause);
    return bind_ && tcp_.listen(address, port, cause);
}

}  // namespace server
