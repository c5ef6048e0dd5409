// Every transport stops reading from a caller once more than InputFlow::MAX_UNTAKEN of the
// input it reported is untaken by the session, and reads on as the session takes it, losing
// nothing and keeping the order: telnet over loopback TCP, the door socket over a socket pair,
// and the web terminal's WebSocket over loopback TCP, each on one event loop as an I/O thread
// runs it, with the caller's side on the same loop.
#include "board/door/DoorConnection.h"
#include "board/door/DoorHelloGate.h"
#include "board/door/DoorProtocol.h"
#include "board/loop/CallLog.h"
#include "board/net/InputFlow.h"
#include "board/telnet/TelnetConnection.h"
#include "board/web/WebConnection.h"
#include "tests/board/ManualClock.h"

#include <boost/beast/http/read.hpp>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
namespace beast = boost::beast;
using server::InputFlow;

constexpr size_t TYPED_BYTES = 64 * 1024;

struct Recorder : server::Connection::Events {
    bool ready = false;
    std::string input;
    std::string endReason;  // empty until the end
    void connectionReady() override { ready = true; }
    void connectionInput(std::string_view bytes) override { input.append(bytes); }
    void connectionChanged() override {}
    void connectionEnded(const std::string& reason) override { endReason = reason; }
};

// One caller: the board's side of the connection, started with the recorder, and the caller's
// side, which sends what it is given as fast as its socket takes it.
class CallerLink {
public:
    virtual ~CallerLink() = default;
    virtual void send(const std::string& bytes) = 0;
    std::shared_ptr<server::Connection> board;
};

class TelnetLink : public CallerLink {
public:
    TelnetLink(asio::io_context& io, Recorder& events) : caller_(io) {
        asio::ip::tcp::acceptor acceptor(io, {asio::ip::address_v4::loopback(), 0});
        caller_.connect(acceptor.local_endpoint());
        asio::ip::tcp::socket boardSide = acceptor.accept();
        const asio::ip::tcp::endpoint peer = boardSide.remote_endpoint();
        board = std::make_shared<server::TelnetConnection>(std::move(boardSide), peer, 0ms);
        board->start(events);
    }
    void send(const std::string& bytes) override {
        sent_ = bytes;
        asio::async_write(caller_, asio::buffer(sent_), [](boost::system::error_code, size_t) {});
    }

private:
    asio::ip::tcp::socket caller_;
    std::string sent_;
};

class DoorLink : public CallerLink {
public:
    DoorLink(asio::io_context& io, Recorder& events) : caller_(io) {
        server::DoorConnection::Socket boardSide(io);
        asio::local::connect_pair(caller_, boardSide);
        auto door = std::make_shared<server::DoorConnection>(std::move(boardSide), log_);
        board = door;
        door->awaitHello(10s, gate_.take(),
                         [&events](const std::shared_ptr<server::DoorConnection>& seated) {
                             seated->start(events);
                         });
        server::DoorHello hello;
        hello.alias = "carol";
        hello.board = "Dreamland";
        hello.node = 1;
        hello.seconds = 600;
        server::appendDoorFrame(sent_, server::DoorFrameKind::Hello,
                                server::encodeDoorHello(hello));
        asio::write(caller_, asio::buffer(sent_));
    }
    void send(const std::string& bytes) override {
        sent_.clear();
        server::appendDoorData(sent_, bytes);
        asio::async_write(caller_, asio::buffer(sent_), [](boost::system::error_code, size_t) {});
    }

private:
    servertest::ManualClock clock_;
    server::CallLog log_{clock_};
    server::DoorHelloGate gate_{1, [] {}};
    server::DoorConnection::Socket caller_;
    std::string sent_;
};

// The caller is a Beast WebSocket client that sends its bytes as binary messages of 1 KiB.
class WebLink : public CallerLink {
public:
    WebLink(asio::io_context& io, Recorder& events)
        : acceptor_(io, {asio::ip::address_v4::loopback(), 0}), caller_(io) {
        caller_.next_layer().socket().connect(acceptor_.local_endpoint());
        auto boardSide = std::make_shared<beast::tcp_stream>(acceptor_.accept(io));
        auto request = std::make_shared<server::WebRequest>();
        beast::http::async_read(
            *boardSide, requestBuffer_, *request,
            [this, boardSide, request, &events](boost::system::error_code ec, size_t) {
                if (ec) return;
                server::WebConnection::open(
                    std::move(*boardSide), std::move(*request), "127.0.0.1", "web test",
                    [this, &events](std::shared_ptr<server::WebConnection> connection) {
                        board = connection;
                        board->start(events);
                    });
            });
        caller_.binary(true);
        caller_.async_handshake("localhost", "/ws", [](boost::system::error_code) {});
    }
    void send(const std::string& bytes) override {
        messages_.clear();
        for (size_t at = 0; at < bytes.size(); at += 1024)
            messages_.push_back(bytes.substr(at, 1024));
        sendFrom(0);
    }

private:
    void sendFrom(size_t next) {
        if (next == messages_.size()) return;
        caller_.async_write(asio::buffer(messages_[next]),
                            [this, next](boost::system::error_code ec, size_t) {
                                if (!ec) sendFrom(next + 1);
                            });
    }

    asio::ip::tcp::acceptor acceptor_;
    beast::websocket::stream<beast::tcp_stream> caller_;
    beast::flat_buffer requestBuffer_;
    std::vector<std::string> messages_;
};

// Runs the loop until `done` holds; false when it does not within a generous wait.
bool runUntil(asio::io_context& io, const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        io.restart();
        io.run_one_for(20ms);
    }
    return true;
}

std::string typedPattern() {
    std::string typed;
    for (size_t n = 0; typed.size() < TYPED_BYTES; ++n) typed += "line " + std::to_string(n) + "\r";
    typed.resize(TYPED_BYTES);
    return typed;
}

TEST(InputBound, ReadsOnWhenTaken) {
    struct Case {
        const char* transport;
        size_t largestRead;  // the most one read of the transport reports
        std::function<std::unique_ptr<CallerLink>(asio::io_context&, Recorder&)> open;
    };
    const Case cases[] = {
        {"telnet", 512,
         [](asio::io_context& io, Recorder& events) {
             return std::make_unique<TelnetLink>(io, events);
         }},
        {"door", server::MAX_DOOR_PAYLOAD + server::DOOR_FRAME_HEADER,
         [](asio::io_context& io, Recorder& events) {
             return std::make_unique<DoorLink>(io, events);
         }},
        {"web", server::WebConnection::MESSAGE_MAX,
         [](asio::io_context& io, Recorder& events) {
             return std::make_unique<WebLink>(io, events);
         }},
    };
    const std::string typed = typedPattern();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.transport);
        asio::io_context io;
        Recorder events;
        std::unique_ptr<CallerLink> link = c.open(io, events);
        ASSERT_TRUE(runUntil(io, [&] { return events.ready; }));
        link->send(typed);
        ASSERT_TRUE(runUntil(io, [&] { return events.input.size() > InputFlow::MAX_UNTAKEN; }));
        io.restart();
        io.run_for(300ms);  // long enough for a connection that read on to show it
        EXPECT_LE(events.input.size(), InputFlow::MAX_UNTAKEN + c.largestRead);

        size_t taken = 0;
        EXPECT_TRUE(runUntil(io, [&] {
            link->board->inputTaken(events.input.size() - taken);
            taken = events.input.size();
            return taken >= typed.size();
        }));
        EXPECT_EQ(events.input, typed);
        link->board->abort("test over");
        EXPECT_TRUE(runUntil(io, [&] { return !events.endReason.empty(); }));
    }
}

}  // namespace
