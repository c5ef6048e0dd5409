// How a bbsload caller reaches the board: one link per transport (telnet on libtelnet, SSH on
// libssh's client side, a linked board's door link over SSH, the web port's WebSocket on
// Beast), all behind one narrow interface,
// and the table of them by name. One more link calls an IRC server instead of the board, for
// the side-by-side benchmark (bench/irc/): the same callers, rooms and talk over IRC.
#pragma once

#include "board/loop/Asio.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace load {

// Where a caller stands when its link is up.
enum class Arrival : uint8_t {
    AtLogin,      // the board's login dialogue comes first (telnet, web)
    AtBoardMenu,  // the transport has logged the caller in (SSH): the board menu comes first
    AtGameMenu,   // a door caller, who goes straight into the game: its menu comes first
    InRoom,       // the transport has seated the caller in its room (IRC: the channel joined)
};

// What a link reports to its caller, always from the caller's generator thread.
class LinkOwner {
public:
    virtual ~LinkOwner() = default;
    // The link is up, the caller where `arrival` says (an IRC link says so once its channel is
    // joined).
    virtual void linkOpen(Arrival arrival) = 0;
    // What the caller's terminal receives, the transport's own bytes taken out.
    virtual void linkBytes(std::string_view screen) = 0;
    // The link has failed or the board hung up. Comes once; nothing is reported after it.
    virtual void linkFailed() = 0;
};

class Link {
public:
    virtual ~Link() = default;
    // Connects to `board` from `source` and runs the transport's handshake.
    virtual void open(const asio::ip::tcp::endpoint& board, const asio::ip::address& source) = 0;
    // Keys typed by the caller.
    virtual void write(std::string_view typed) = 0;
    // Hangs up without a report.
    virtual void close() = 0;
};

struct Credentials {
    std::string userId;  // a door caller's alias
    std::string password;
    std::string keyFile;    // door-hub: the calling board's key
    std::string boardName;  // door-hub: the name it is registered under at the hub
    int node = 1;           // door-hub: the caller's node on that board
};

// `room`: the room the caller sits in, 0..9 (the board's callers choose it from the game
// menu; the IRC link joins its channel).
using LinkMaker = std::shared_ptr<Link> (*)(asio::io_context& io, LinkOwner& owner,
                                            const Credentials& credentials, int room);

struct LinkKind {
    const char* name;  // the value of --transport
    LinkMaker make;
};

// The link of a transport name, or null.
const LinkKind* findLink(const std::string& name);

std::shared_ptr<Link> makeTelnetLink(asio::io_context& io, LinkOwner& owner,
                                     const Credentials& credentials, int room);
std::shared_ptr<Link> makeSshLink(asio::io_context& io, LinkOwner& owner,
                                  const Credentials& credentials, int room);
// A linked board's door caller: SSH with the board's key as door:NAME, the door subsystem and
// the door frames (as `bbshost door --hub` relays a caller).
std::shared_ptr<Link> makeDoorHubLink(asio::io_context& io, LinkOwner& owner,
                                      const Credentials& credentials, int room);
std::shared_ptr<Link> makeWebLink(asio::io_context& io, LinkOwner& owner,
                                  const Credentials& credentials, int room);
std::shared_ptr<Link> makeIrcLink(asio::io_context& io, LinkOwner& owner,
                                  const Credentials& credentials, int room);

// Opens `socket`, binds it to `source` (port chosen by the system) and connects to `board`;
// `done(error)` follows.
template <class Done>
void connectFrom(asio::ip::tcp::socket& socket, const asio::ip::address& source,
                 const asio::ip::tcp::endpoint& board, Done done) {
    boost::system::error_code ec;
    socket.open(board.protocol(), ec);
    if (!ec) socket.bind(asio::ip::tcp::endpoint(source, 0), ec);
    if (ec) {
        asio::post(socket.get_executor(), [done = std::move(done), ec]() mutable { done(ec); });
        return;
    }
    socket.async_connect(
        board, [&socket, done = std::move(done)](const boost::system::error_code& error) mutable {
            if (!error) {
                boost::system::error_code ignored;
                socket.set_option(asio::ip::tcp::no_delay(true), ignored);
            }
            done(error);
        });
}

}  // namespace load
