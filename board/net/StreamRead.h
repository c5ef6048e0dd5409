// One read of a connection's stream socket (telnet's TCP socket, the door's Unix socket), the
// same for each: what arrives goes to the connection's `received(length)`; a hang-up or a
// failure ends it with its reason; nothing happens once the connection has ended.
#pragma once

#include "board/loop/Asio.h"
#include "board/net/ConnectionLife.h"

#include <array>
#include <cstddef>
#include <memory>
#include <string>

namespace server {

// "hung up" for the caller's close or reset, else "connection lost: ...".
inline std::string streamReadFailure(const boost::system::error_code& ec) {
    const bool hungUp = ec == asio::error::eof || ec == asio::error::connection_reset;
    return hungUp ? "hung up" : "connection lost: " + ec.message();
}

// Reads into `buffer` of `socket`, both held by `self`, which the read keeps alive; `life` is
// self's. `received` and `end` are self's member routines.
template <class Self, class Socket, std::size_t N>
void readStream(std::shared_ptr<Self> self, Socket& socket, std::array<char, N>& buffer,
                const ConnectionLife& life, void (Self::*received)(std::size_t),
                void (Self::*end)(const std::string&)) {
    socket.async_read_some(asio::buffer(buffer),
                           [self = std::move(self), &life, received, end](
                               const boost::system::error_code& ec, std::size_t length) {
                               if (life.ended()) return;
                               if (ec) {
                                   ((*self).*end)(streamReadFailure(ec));
                                   return;
                               }
                               ((*self).*received)(length);
                           });
}

}  // namespace server
