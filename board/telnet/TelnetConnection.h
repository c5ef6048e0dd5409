// A caller over telnet: a TCP socket of the board's event loop and the telnet protocol
// (TelnetProtocol, on libtelnet), seen by the session as a Connection. Nothing else: the
// terminal, the dialogues and every limit are the session's and the board's.
#pragma once

#include "board/loop/Asio.h"
#include "board/net/Connection.h"
#include "board/net/ConnectionLife.h"
#include "board/net/InputFlow.h"
#include "board/net/WriteQueue.h"
#include "board/telnet/TelnetProtocol.h"

#include <array>
#include <chrono>
#include <memory>
#include <string>

namespace server {

class TelnetConnection : public Connection,
                         public std::enable_shared_from_this<TelnetConnection>,
                         private TelnetProtocol::Listener {
public:
    // `negotiationWait` bounds the wait for the answers to the telnet offers before the caller
    // is greeted; a client that never answers is a raw TCP client. Output is gathered for
    // `gathering` after each write (OutputGathering; 0: not at all).
    TelnetConnection(asio::ip::tcp::socket socket, const asio::ip::tcp::endpoint& peer,
                     std::chrono::milliseconds negotiationWait,
                     std::chrono::milliseconds gathering = {});

    void start(Events& events) override;
    void send(SharedBytes bytes) override;
    void hurry() override;
    std::size_t pendingBytes() const override { return writes_.pending(); }
    void close(SharedBytes goodbye, const std::string& reason) override;
    void abort(const std::string& reason) override;
    void inputTaken(std::size_t bytes) override;
    const TerminalInfo& terminal() const override { return info_; }
    const std::string& peerAddress() const override { return address_; }
    std::string peerLabel() const override { return label_; }

private:
    void telnetData(std::string_view bytes) override;
    void telnetWire(std::string_view bytes) override;
    void telnetChanged() override;

    void readNext();
    void received(std::size_t length);
    void becomeReady();
    void writeSoon();
    void written(const boost::system::error_code& ec);
    void end(const std::string& reason);

    asio::ip::tcp::socket socket_;
    asio::steady_timer negotiationTimer_;
    std::chrono::milliseconds negotiationWait_;
    TelnetProtocol protocol_;
    TerminalInfo info_;
    std::string address_;       // numeric, for the per-address limits
    std::string label_;         // address and port, for the log
    Events* events_ = nullptr;  // null until start(): a refused connection reports nothing
    ConnectionLife life_;
    InputFlow input_;  // the caller's bytes reported and not yet taken
    std::array<char, 512> readBuffer_{};
    WriteQueue<asio::ip::tcp::socket> writes_;
};

}  // namespace server
