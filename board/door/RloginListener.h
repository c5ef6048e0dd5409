// The hub's rlogin port (off unless set): boards whose software dials door servers by rlogin
// bring their callers here. A connection from an address that no linked board is registered
// for is closed before anything of it is read; from a board's address, the handshake's client
// user name must be that board's secret (checked against its Argon2id hash on a password
// worker, with the failed-login throttle of the address) and the server user name is the
// caller's alias. Then the caller takes one of the
// board's nodes and is seated like any caller. rlogin is cleartext: docs/door.md says where it
// belongs.
#pragma once

#include "board/door/DoorHelloGate.h"
#include "board/net/Seating.h"
#include "board/net/TcpListener.h"

#include <memory>
#include <string>

namespace server {

class HubLinks;
class LoginDesk;
class RloginConnection;

class RloginListener {
public:
    // From the accept to the handshake: a dialing board sends it at once.
    static constexpr auto HANDSHAKE_WAIT = std::chrono::seconds(5);
    // Connections with their handshake not yet checked, at once; more are closed at once.
    static constexpr int MOST_WITHOUT_CHANNEL = 64;

    // Callers are seated on `board`; secrets are checked by `desk`, as passwords are.
    RloginListener(asio::io_context& io, Seating& board, LoginDesk& desk, HubLinks& hub);

    // Binds to a numeric address; "rlogin listening on ADDR:PORT" in the log. False with `cause`.
    bool listen(const std::string& address, int port, std::string& cause);
    int port() const { return tcp_.boundPort(); }
    bool portRefused() const { return tcp_.portRefused(); }

private:
    void admit(asio::ip::tcp::socket socket, const asio::ip::tcp::endpoint& peer);
    void checkSecret(const std::shared_ptr<RloginConnection>& connection);
    void secretChecked(const std::shared_ptr<RloginConnection>& connection,
                       const std::string& matched);

    Seating& board_;
    LoginDesk& desk_;
    HubLinks& hub_;
    DoorHelloGate withoutChannel_;
    TcpListener tcp_;
};

}  // namespace server
