// The telnet connection over a real loopback socket: negotiation that settles before its wait,
// the terminal it reports, input without the protocol's bytes, escaped output, a close that
// sends what is queued first, a hang-up, and a protocol breach.
#include "board/telnet/TelnetConnection.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using namespace std::chrono_literals;

constexpr char IAC = '\xff', DO = '\xfd', WILL = '\xfb', SB = '\xfa', SE = '\xf0';
constexpr char OPTION_ECHO = 1, OPTION_SGA = 3, OPTION_TTYPE = 24, OPTION_NAWS = 31;

std::string cmd(char verb, char option) {
    return {IAC, verb, option};
}

struct Recorder : server::Connection::Events {
    bool ready = false;
    std::string input;
    int changes = 0;
    std::string endReason;  // empty until the end
    void connectionReady() override { ready = true; }
    void connectionInput(std::string_view bytes) override { input.append(bytes); }
    void connectionChanged() override { ++changes; }
    void connectionEnded(const std::string& reason) override { endReason = reason; }
};

class TelnetConn : public testing::Test {
protected:
    void start(std::chrono::milliseconds negotiationWait) {
        asio::ip::tcp::acceptor acceptor(io_, {asio::ip::address_v4::loopback(), 0});
        client_.connect(acceptor.local_endpoint());
        asio::ip::tcp::socket boardSide = acceptor.accept();
        const asio::ip::tcp::endpoint peer = boardSide.remote_endpoint();
        connection_ =
            std::make_shared<server::TelnetConnection>(std::move(boardSide), peer, negotiationWait);
        connection_->start(events_);
    }

    // Runs the event loop until `done` holds; false when it does not within a few seconds.
    bool runUntil(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            io_.run_one_for(20ms);
        }
        return true;
    }

    void clientSends(const std::string& bytes) { asio::write(client_, asio::buffer(bytes)); }

    // Everything the client has been sent until `text` is in it (or the wait is over).
    std::string clientReadsUntil(const std::string& text) {
        runUntil([&] {
            boost::system::error_code ec;
            while (client_.available(ec) > 0) {
                char buffer[512];
                const size_t n = client_.read_some(asio::buffer(buffer), ec);
                clientGot_.append(buffer, n);
            }
            return clientGot_.find(text) != std::string::npos;
        });
        return clientGot_;
    }

    bool clientSeesTheEnd() {
        return runUntil([&] {
            boost::system::error_code ec;
            char buffer[512];
            if (client_.available(ec) == 0) {
                client_.non_blocking(true);
                const size_t n = client_.read_some(asio::buffer(buffer), ec);
                clientGot_.append(buffer, n);
                return ec == asio::error::eof;
            }
            clientGot_.append(buffer, client_.read_some(asio::buffer(buffer), ec));
            return false;
        });
    }

    asio::io_context io_;
    asio::ip::tcp::socket client_{io_};
    std::shared_ptr<server::TelnetConnection> connection_;
    Recorder events_;
    std::string clientGot_;
};

// Answered negotiation greets early with the terminal it reported.
TEST_F(TelnetConn, AnsweredGreetsEarly) {
    start(60s);
    const std::string offers = cmd(WILL, OPTION_ECHO) + cmd(WILL, OPTION_SGA) +
                               cmd(DO, OPTION_SGA) + cmd(DO, OPTION_NAWS) + cmd(DO, OPTION_TTYPE);
    EXPECT_EQ(clientReadsUntil(offers), offers);
    clientSends(cmd(DO, OPTION_ECHO) + cmd(DO, OPTION_SGA) + cmd(WILL, OPTION_SGA) +
                cmd(WILL, OPTION_NAWS) + std::string{IAC, SB, OPTION_NAWS, 0, 100, 0, 30, IAC, SE} +
                cmd(WILL, OPTION_TTYPE));
    const std::string sendType = {IAC, SB, OPTION_TTYPE, 1, IAC, SE};
    clientReadsUntil(sendType);
    EXPECT_FALSE(events_.ready) << "the terminal type is still to come";
    clientSends(std::string{IAC, SB, OPTION_TTYPE, 0} + "xterm-256color" + std::string{IAC, SE});
    ASSERT_TRUE(runUntil([&] { return events_.ready; })) << "ready long before the wait";
    const server::TerminalInfo& terminal = connection_->terminal();
    EXPECT_EQ(terminal.type, "xterm-256color");
    EXPECT_EQ(terminal.width, 100);
    EXPECT_EQ(terminal.height, 30);
    EXPECT_EQ(terminal.mode, server::InputMode::Character);
    EXPECT_GT(events_.changes, 0);
    EXPECT_EQ(connection_->peerAddress(), "127.0.0.1");
}

// Unanswered negotiation greets after the wait in line mode.
TEST_F(TelnetConn, UnansweredGreetsLater) {
    start(0ms);
    ASSERT_TRUE(runUntil([&] { return events_.ready; }));
    EXPECT_EQ(connection_->terminal().mode, server::InputMode::Line);
    EXPECT_EQ(connection_->terminal().width, server::TerminalInfo::DEFAULT_WIDTH);
}

// Input arrives without the protocol and output is escaped.
TEST_F(TelnetConn, BareInEscapedOut) {
    start(0ms);
    clientSends("ab" + std::string{IAC, IAC} + "c" + cmd(WILL, OPTION_SGA) + "d");
    ASSERT_TRUE(runUntil([&] { return events_.input.size() >= 5; }));
    EXPECT_EQ(events_.input,
              "ab\xff"
              "cd");
    connection_->send(server::shareBytes("x\xffy"));
    EXPECT_NE(clientReadsUntil("y").find("x\xff\xffy"), std::string::npos);
}

// Close sends the queued output and the goodbye then hangs up.
TEST_F(TelnetConn, CloseFlushesGoodbye) {
    start(0ms);
    connection_->send(server::shareBytes("first line\r\n"));
    connection_->close(server::shareBytes("Goodbye!\r\n"), "logoff");
    connection_->send(server::shareBytes("too late"));
    EXPECT_TRUE(clientSeesTheEnd());
    EXPECT_NE(clientGot_.find("first line\r\nGoodbye!\r\n"), std::string::npos) << clientGot_;
    EXPECT_EQ(clientGot_.find("too late"), std::string::npos);
    ASSERT_TRUE(runUntil([&] { return !events_.endReason.empty(); }));
    EXPECT_EQ(events_.endReason, "logoff");
}

// Caller hanging up ends the connection.
TEST_F(TelnetConn, CallerHangupEnds) {
    start(0ms);
    client_.close();
    ASSERT_TRUE(runUntil([&] { return !events_.endReason.empty(); }));
    EXPECT_EQ(events_.endReason, "hung up");
}

// Endless subnegotiation ends the connection.
TEST_F(TelnetConn, EndlessSubnegEnds) {
    start(0ms);
    clientSends(std::string{IAC, SB, OPTION_TTYPE} + std::string(400, 'z'));
    ASSERT_TRUE(runUntil([&] { return !events_.endReason.empty(); }));
    EXPECT_EQ(events_.endReason, "telnet: subnegotiation too long");
    EXPECT_TRUE(clientSeesTheEnd());
}

}  // namespace
