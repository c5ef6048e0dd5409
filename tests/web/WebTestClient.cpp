// The browser's side for the tests: see WebTestClient.h.
#include "tests/web/WebTestClient.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/websocket/error.hpp>

#include <memory>
#include <regex>

namespace webtest {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = boost::beast::websocket;
using tcp = asio::ip::tcp;

// The port must fit in 16 bits: the cast would turn 70000 into 4464.
tcp::endpoint loopback(int port) {
    return {asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port)};
}

// The socket's event loop, ready to run again.
asio::io_context& ioOf(tcp::socket& socket) {
    // The downcast holds only for a socket built on an io_context, as its executor then refers to
    // that context.
    auto& io = static_cast<asio::io_context&>(socket.get_executor().context());
    // A context that has run out of work stays stopped, and a later run_for would return at once
    // without this restart.
    io.restart();
    return io;
}

}  // namespace

// A failed connect throws. The context is declared before the socket so that it is destroyed after
// it.
std::string httpExchange(int port, std::string_view request, std::chrono::milliseconds timeout) {
    asio::io_context io;
    tcp::socket socket(io);
    socket.connect(loopback(port));
    return httpExchangeOn(socket, request, timeout);
}

bool closedAfter(int port, std::string_view bytes, std::chrono::milliseconds timeout) {
    asio::io_context io;
    tcp::socket socket(io);
    socket.connect(loopback(port));
    // With no bytes to send the connection just stays silent, which tests how long the peer keeps
    // an idle one.
    if (!bytes.empty()) asio::write(socket, asio::buffer(bytes.data(), bytes.size()));
    return closedWithin(socket, timeout);
}

std::string httpExchangeOn(tcp::socket& socket, std::string_view request,
                           std::chrono::milliseconds timeout) {
    asio::write(socket, asio::buffer(request.data(), request.size()));
    std::string answer;
    std::array<char, 4096> chunk{};
    // Each completed read starts the next through this named function, so one read at a time uses
    // the chunk.
    std::function<void()> readMore = [&] {
        socket.async_read_some(asio::buffer(chunk), [&](beast::error_code ec, std::size_t n) {
            answer.append(chunk.data(), n);
            // An error, end of stream included, starts no further read; the context then has no
            // work left and run_for returns before the timeout.
            if (!ec) readMore();
        });
    };
    readMore();
    ioOf(socket).run_for(timeout);
    return answer;
}

// Bytes that arrive are thrown away and reading goes on; an error of whatever kind counts as the
// close.
bool closedWithin(tcp::socket& socket, std::chrono::milliseconds timeout) {
    bool closed = false;
    std::array<char, 4096> chunk{};
    std::function<void()> readMore = [&] {
        socket.async_read_some(asio::buffer(chunk), [&](beast::error_code ec, std::size_t) {
            if (ec) {
                closed = true;
            } else {
                readMore();
            }
        });
    };
    readMore();
    ioOf(socket).run_for(timeout);
    return closed;
}

WebSocketClient::WebSocketClient(int port, std::string origin, int receiveBuffer) : ws_(io_) {
    tcp::socket& socket = beast::get_lowest_layer(ws_).socket();
    // The socket is opened by hand because the buffer size needs an open socket and must be set
    // before connecting to shape the TCP window offered.
    socket.open(tcp::v4());
    if (receiveBuffer > 0) socket.set_option(asio::socket_base::receive_buffer_size(receiveBuffer));
    socket.connect(loopback(port));
    ws_.set_option(websocket::stream_base::decorator([origin](websocket::request_type& request) {
        if (!origin.empty()) request.set(beast::http::field::origin, origin);
    }));
    websocket::response_type response;
    bool done = false;
    ws_.async_handshake(response, "127.0.0.1:" + std::to_string(port), "/ws",
                        [&](beast::error_code ec) {
                            done = true;
                            open_ = !ec;
                            if (ec) refusedStatus_ = response.result_int();
                        });
    // The handshake takes several handlers, so they are run one at a time until its own handler
    // sets done or the deadline passes. open_ stays false unless that handler reports success.
    const auto deadline = std::chrono::steady_clock::now() + WAIT;
    while (!done && std::chrono::steady_clock::now() < deadline)
        io_.run_one_for(deadline - std::chrono::steady_clock::now());
    ws_.binary(true);
}

void WebSocketClient::sendBinary(std::string_view bytes) {
    ws_.binary(true);
    beast::error_code ignored;
    ws_.write(asio::buffer(bytes.data(), bytes.size()), ignored);
}

void WebSocketClient::sendText(std::string_view text) {
    ws_.text(true);
    beast::error_code ignored;
    ws_.write(asio::buffer(text.data(), text.size()), ignored);
    // The text or binary mode sticks to the stream, and sendFragment relies on finding it binary.
    ws_.binary(true);
}

bool WebSocketClient::sendFragment(std::string_view bytes) {
    beast::error_code ec;
    // Passing false leaves the message unfinished, so further calls continue the same one. Success
    // means the frame was written, not that the peer accepted it.
    ws_.write_some(false, asio::buffer(bytes.data(), bytes.size()), ec);
    return !ec;
}

// One message into the screen text, or the close; false when nothing came within `timeout`
// (the read stays pending for the next call).
std::size_t WebSocketClient::sendUntilStalled(std::string_view message, std::size_t most) {
    ws_.binary(true);
    // The handler shares ownership of the bytes and the result, because a stalled write outlives
    // this call and still needs both.
    auto bytes = std::make_shared<const std::string>(message);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    std::size_t sent = 0;
    while (sent < most && std::chrono::steady_clock::now() < deadline) {
        auto done = std::make_shared<std::optional<beast::error_code>>();
        ws_.async_write(asio::buffer(*bytes),
                        [done, bytes](beast::error_code ec, std::size_t) { *done = ec; });
        const auto stall = std::chrono::steady_clock::now() + std::chrono::seconds(1);
        while (!*done && std::chrono::steady_clock::now() < stall) {
            io_.restart();
            io_.run_one_until(stall);
        }
        // An empty result is a stall and a set error code is a failed write; neither message is
        // counted.
        if (!*done || **done) break;
        // The limit is checked between whole messages: with 1000 bytes each and a limit of 2500,
        // three go out and 3000 is returned.
        sent += bytes->size();
    }
    return sent;
}

// False means either a timeout or a close, and closed_ tells them apart. After a timeout the read
// stays pending and reading_ stays set, so the next call waits on it instead of starting a second,
// which the stream does not allow.
bool WebSocketClient::readMessage(std::chrono::milliseconds timeout) {
    if (closed_) return false;
    if (!reading_) {
        reading_ = true;
        ws_.async_read(buffer_, [this](beast::error_code ec, std::size_t) {
            reading_ = false;
            if (ec) {
                closed_ = true;
                closeCode_ = ws_.reason().code;
                return;
            }
            // Matches colour codes such as ESC[1;31m, but not ones with a question mark after the
            // bracket. Messages are filtered singly, so a sequence must arrive whole to be
            // removed.
            static const std::regex ANSI("\x1b\\[[0-9;]*[A-Za-z]");
            screen_ += std::regex_replace(beast::buffers_to_string(buffer_.data()), ANSI, "");
            // Without this the next message would be appended to the old bytes and their text
            // would show up twice.
            buffer_.consume(buffer_.size());
        });
    }
    bool read = false;
    io_.restart();
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (reading_ && std::chrono::steady_clock::now() < deadline)
        io_.run_one_for(deadline - std::chrono::steady_clock::now());
    read = !reading_;
    return read && !closed_;
}

// Text already held is searched before reading. On failure nothing is consumed, so pendingText()
// still shows what came.
std::optional<std::string> WebSocketClient::waitFor(std::string_view text,
                                                    std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (screen_.find(text) == std::string::npos) {
        // One deadline covers all the reads. The cast drops fractions, so less than a millisecond
        // left counts as time up.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || !readMessage(left)) return std::nullopt;
    }
    // With "abc> def" held and "> " awaited, end is 5: "abc> " is returned and "def" stays for the
    // next wait.
    const std::size_t end = screen_.find(text) + text.size();
    std::string before = screen_.substr(0, end);
    screen_.erase(0, end);
    return before;
}

bool WebSocketClient::waitForClose(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!closed_) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        // The result is not needed since the loop tests closed_; messages read on the way are
        // still added to screen_.
        readMessage(left);
    }
    return true;
}

}  // namespace webtest
