// Accepting telnet callers, each socket made for the next I/O thread in turn.
#include "board/telnet/TelnetListener.h"

#include "board/net/IoThreads.h"
#include "board/net/RelayedConnection.h"
#include "board/telnet/TelnetConnection.h"

namespace server {

// Each socket is made on the io_context that the last callback picks, then wrapped by the first as
// a relayed TelnetConnection and seated, with the negotiation wait and gathering interval read
// from the board's configuration for each caller.
TelnetListener::TelnetListener(asio::io_context& io, Seating& board, IoThreads& ioThreads)
    : port_(
          io, board, "",
          [&board, &ioThreads](asio::ip::tcp::socket socket, const asio::ip::tcp::endpoint& peer) {
              const auto wait = std::chrono::milliseconds(board.config().negotiationWaitMs);
              const auto gathering = std::chrono::milliseconds(board.config().coalesceMilliseconds);
              // Must come before the socket is moved away, since the thread is found from it.
              IoThread& thread = ioThreads.threadOf(socket);
              auto telnet =
                  std::make_shared<TelnetConnection>(std::move(socket), peer, wait, gathering);
              board.seat(RelayedConnection::make(ioThreads, thread, std::move(telnet)));
          },
          [&ioThreads]() -> asio::io_context& { return ioThreads.next().io(); }) {}

}  // namespace server
