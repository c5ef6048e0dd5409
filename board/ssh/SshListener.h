// The SSH port: libssh's server settings (the host key, the algorithms offered) and a TCP
// listener that seats each caller, as an SshConnection on one of the I/O threads, on the board.
#pragma once

#include "board/net/TcpListener.h"
#include "board/ssh/SshLogin.h"

#include <functional>
#include <memory>
#include <string>

struct ssh_bind_struct;

namespace server {

class Connection;
class IoThreads;
class SshHostKey;

class SshListener {
public:
    // What a new connection is seated as: the SSH connection itself (as relayed to the loop), or
    // what `wrap` makes of it (the door link connection of a hub, which turns a linked board's
    // door link into a door caller).
    using Wrap = std::function<std::shared_ptr<Connection>(std::shared_ptr<Connection>)>;

    // Callers log in through `desk` and the keys of `accounts`, which the board's event loop
    // `io` serves.
    SshListener(asio::io_context& io, Seating& board, IoThreads& ioThreads, LoginDesk& desk,
                AccountStore& accounts, Wrap wrap = nullptr);

    // Binds to a numeric address and serves SSH with `hostKey` (which may go afterwards).
    // False with the reason in `cause`. Logs "SSH listening on ADDR:PORT".
    bool listen(const std::string& address, int port, const SshHostKey& hostKey,
                std::string& cause);
    // The port bound once listening; 0 before. Whether the last listen failed on the port itself.
    int port() const { return tcp_.boundPort(); }
    bool portRefused() const { return tcp_.portRefused(); }

private:
    SshLogin login_;
    std::shared_ptr<ssh_bind_struct> bind_;
    TcpListener tcp_;
};

}  // namespace server
