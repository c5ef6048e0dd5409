// The relay between the board's loop and connections on I/O threads (RelayedConnection,
// IoThreads), on real threads with recording connections: a line for many connections of a
// thread is one op, each connection's output keeps its order whatever joins what, a hurry is
// relayed once after the connection's latest op, and the backlog's bound is the real count
// once it could pass the limit.
#include "board/net/IoThreads.h"
#include "board/net/RelayedConnection.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using server::IoThread;
using server::IoThreads;
using server::RelayedConnection;
using server::SharedBytes;

// Records, on its I/O thread, what the relay hands it.
class Recording : public server::Connection {
public:
    void start(Events& /*events*/) override {}
    void send(SharedBytes bytes) override {
        received += *bytes;
        if (stalled) pending_ += bytes->size();
    }
    void hurry() override { ++hurries; }
    std::size_t pendingBytes() const override { return pending_.load(); }
    void inputTaken(std::size_t /*bytes*/) override {}
    void close(SharedBytes /*goodbye*/, const std::string& /*reason*/) override {}
    void abort(const std::string& /*reason*/) override {}
    const server::TerminalInfo& terminal() const override { return terminal_; }
    const std::string& peerAddress() const override { return address_; }
    std::string peerLabel() const override { return address_; }

    std::string received;
    int hurries = 0;
    bool stalled = false;  // what is sent stays pending

private:
    std::atomic<std::size_t> pending_{0};
    server::TerminalInfo terminal_;
    std::string address_ = "127.0.0.1";
};

struct NoEvents : server::Connection::Events {
    void connectionReady() override {}
    void connectionInput(std::string_view) override {}
    void connectionChanged() override {}
    void connectionEnded(const std::string&) override {}
};

class Relay : public testing::Test {
protected:
    static constexpr int THREADS = 2;

    Relay() : threads_(loop_, THREADS) {}
    ~Relay() override {
        relayed_.clear();
        handOver();
        threads_.stop();
    }

    // Connections spread over the threads in turn: even ones on the first, odd on the second.
    void connect(int count) {
        for (int i = 0; i < count; ++i) {
            auto inner = std::make_shared<Recording>();
            IoThread& thread = threads_.next();
            threadOf_.push_back(&thread);
            auto relayed = RelayedConnection::make(threads_, thread, inner);
            relayed->start(events_);
            inner_.push_back(std::move(inner));
            relayed_.push_back(std::move(relayed));
        }
    }

    void sendAll(const SharedBytes& bytes) {
        for (auto& relayed : relayed_) relayed->send(bytes);
    }

    // Runs the loop's hand-over and waits until each I/O thread has run what it was handed.
    void handOver() {
        threads_.start();
        loop_.restart();
        loop_.run();
        for (IoThread* thread : std::set<IoThread*>(threadOf_.begin(), threadOf_.end())) {
            std::promise<void> done;
            asio::post(thread->io(), [&done] { done.set_value(); });
            done.get_future().wait();
        }
    }

    asio::io_context loop_;
    IoThreads threads_;
    NoEvents events_;
    std::vector<std::shared_ptr<Recording>> inner_;
    std::vector<std::shared_ptr<RelayedConnection>> relayed_;
    std::vector<IoThread*> threadOf_;
};

TEST_F(Relay, OneOpPerLineInOrder) {
    connect(6);
    IoThread& first = *threadOf_[0];
    IoThread& second = *threadOf_[1];
    const std::size_t starts = first.batchSize();  // one Start op for each of its connections
    const SharedBytes a = server::shareBytes("a");
    const SharedBytes b = server::shareBytes("b");

    sendAll(a);
    EXPECT_EQ(first.batchSize(), starts + 1) << "one op carries the line to three connections";
    EXPECT_EQ(second.batchSize(), starts + 1);

    // Connection 0's own bytes come between: its next line cannot join an op before them, the
    // others' can join the op it starts.
    relayed_[0]->send(server::shareBytes("x"));
    sendAll(b);
    sendAll(a);
    EXPECT_EQ(first.batchSize(), starts + 4) << "a, x, b, a";
    EXPECT_EQ(second.batchSize(), starts + 3) << "a, b, a";

    handOver();
    EXPECT_EQ(inner_[0]->received, "axba");
    for (std::size_t i = 1; i < inner_.size(); ++i) EXPECT_EQ(inner_[i]->received, "aba") << i;
}

TEST_F(Relay, HurryOnceAfterTheLatestOp) {
    connect(1);
    const std::size_t before = threadOf_[0]->batchSize();
    relayed_[0]->send(server::shareBytes("echo"));
    relayed_[0]->hurry();
    relayed_[0]->hurry();  // nothing came between: nothing to hurry
    EXPECT_EQ(threadOf_[0]->batchSize(), before + 2);
    handOver();
    relayed_[0]->hurry();  // nothing sent since the last hurry, which is handed over
    relayed_[0]->send(server::shareBytes("prompt"));
    relayed_[0]->hurry();
    handOver();
    EXPECT_EQ(inner_[0]->received, "echoprompt");
    EXPECT_EQ(inner_[0]->hurries, 2);
}

// Sent and not handed over counts as pending; handed over, the connection's own count does.
TEST_F(Relay, BacklogInTransitAndHeld) {
    connect(2);
    inner_[1]->stalled = true;
    constexpr std::size_t LIMIT = 8000;
    const SharedBytes piece = server::shareBytes(std::string(3000, 'x'));
    for (auto& relayed : relayed_) {
        relayed->send(piece);
        relayed->send(piece);
        EXPECT_FALSE(relayed->backlogOver(LIMIT)) << "6000 bytes in transit";
        relayed->send(piece);
        EXPECT_TRUE(relayed->backlogOver(LIMIT)) << "9000 bytes in transit";
        EXPECT_EQ(relayed->pendingBytes(), 9000u);
    }
    handOver();
    EXPECT_FALSE(relayed_[0]->backlogOver(LIMIT)) << "all of it handed over and written";
    EXPECT_EQ(relayed_[0]->pendingBytes(), 0u);
    EXPECT_TRUE(relayed_[1]->backlogOver(LIMIT)) << "a caller who does not read holds it";
    EXPECT_EQ(relayed_[1]->pendingBytes(), 9000u);
}

}  // namespace
