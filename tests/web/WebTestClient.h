// A browser's side of the web port for the end-to-end tests, on Boost.Beast's client side:
// raw HTTP exchanges, and a WebSocket at /ws that reads the board's output as text and can
// send typed bytes, notes, oversized messages and endless fragments. Every wait is bounded.
#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/websocket/stream.hpp>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace webtest {

inline constexpr std::chrono::milliseconds WAIT{8000};

// Sends `request` as it is and returns every byte the board sends back until it closes the
// connection or `timeout` passes.
std::string httpExchange(int port, std::string_view request,
                         std::chrono::milliseconds timeout = WAIT);

// True when the board closes a connection that sends only `bytes`, within `timeout`.
bool closedAfter(int port, std::string_view bytes, std::chrono::milliseconds timeout);

// The same two on a connection already open (its io_context running nothing else).
std::string httpExchangeOn(boost::asio::ip::tcp::socket& socket, std::string_view request,
                           std::chrono::milliseconds timeout = WAIT);
bool closedWithin(boost::asio::ip::tcp::socket& socket, std::chrono::milliseconds timeout);

class WebSocketClient {
public:
    // Connects and asks for the terminal at /ws with `origin` ("" for none). `receiveBuffer`
    // (SO_RCVBUF) > 0 makes a client whose socket takes little before it stops reading.
    WebSocketClient(int port, std::string origin, int receiveBuffer = 0);

    bool open() const { return open_; }
    // The HTTP status of a refused handshake (0 when it was accepted or never answered).
    unsigned refusedStatus() const { return refusedStatus_; }

    void sendBinary(std::string_view bytes);
    void sendText(std::string_view text);
    // One frame of a message that never ends (fin clear).
    bool sendFragment(std::string_view bytes);
    // A flood: `message` sent as binary messages again and again, nothing read, until one is
    // not taken within a second or `most` bytes are out; the bytes of the messages sent whole.
    // A write is still under way after a stall: the client may then read or go, not send.
    std::size_t sendUntilStalled(std::string_view message, std::size_t most);

    // Reads messages until `text` appears in the board's output (ANSI sequences removed) after
    // what earlier waits consumed; returns the output up to it.
    std::optional<std::string> waitFor(std::string_view text,
                                       std::chrono::milliseconds timeout = WAIT);
    // Reads until the board closes the WebSocket; true when it did within `timeout`. The close
    // code the board sent is then closeCode() (0 when the TCP connection just ended).
    bool waitForClose(std::chrono::milliseconds timeout = WAIT);
    unsigned closeCode() const { return closeCode_; }
    const std::string& pendingText() const { return screen_; }

private:
    bool readMessage(std::chrono::milliseconds timeout);

    boost::asio::io_context io_;
    boost::beast::websocket::stream<boost::beast::tcp_stream> ws_;
    boost::beast::flat_buffer buffer_;
    std::string screen_;  // output not yet consumed by waitFor
    bool open_ = false;
    bool reading_ = false;  // a read is pending
    bool closed_ = false;
    unsigned refusedStatus_ = 0;
    unsigned closeCode_ = 0;
};

}  // namespace webtest
