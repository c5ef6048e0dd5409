// A connection that runs on one of the board's I/O threads, as the session on the board's loop
// sees it: sends, closes and aborts are queued for the I/O thread (handed over once per turn of
// the loop, a line for many connections as one op), and the connection's reports come back to
// the loop in order. The terminal, the transport's login and the peer are copies kept on the
// loop's side. The output still pending is what the loop sent less what the I/O thread has
// handed to the connection, plus the connection's own count; the loop counts its side alone and
// looks at the I/O thread's counts only when its own bound could pass the backlog's limit.
#pragma once

#include "board/net/Connection.h"
#include "board/net/IoThreads.h"

#include <atomic>
#include <cstddef>
#include <memory>
#include <string>

namespace server {

class RelayedConnection;

// The I/O thread's side: holds the connection and stands for its session there, passing every
// report to the loop.
class RelayLink : public Connection::Events {
public:
    RelayLink(IoThread& thread, asio::io_context& loop, std::shared_ptr<Connection> inner)
        : thread_(thread), loop_(loop), inner_(std::move(inner)) {}

    // On the I/O thread.
    void perform(RelayOp& op);
    void deliver(const SharedBytes& bytes);

    Connection& inner() const { return *inner_; }
    // Bytes of the loop's sends and goodbye handed to the connection so far; any thread.
    std::size_t handed() const { return handed_.load(std::memory_order_relaxed); }

private:
    friend class RelayedConnection;
    friend class IoThread;

    void connectionReady() override;
    void connectionInput(std::string_view bytes) override;
    void connectionChanged() override;
    void connectionEnded(const std::string& reason) override;
    void handedOver(std::size_t bytes);

    IoThread& thread_;
    asio::io_context& loop_;
    std::shared_ptr<Connection> inner_;
    std::weak_ptr<RelayedConnection> outer_;  // used on the loop only
    std::atomic<std::size_t> handed_{0};      // written by the I/O thread alone
    size_t slot_ = 0;                         // where the I/O thread holds it while started
    bool held_ = false;                       // the I/O thread holds it
};

class RelayedConnection : public Connection,
                          public std::enable_shared_from_this<RelayedConnection> {
public:
    // `inner` was made for `thread`'s event loop and not started.
    static std::shared_ptr<RelayedConnection> make(IoThreads& threads, IoThread& thread,
                                                   std::shared_ptr<Connection> inner);
    RelayedConnection(IoThreads& threads, IoThread& thread, std::shared_ptr<RelayLink> link);
    ~RelayedConnection() override;

    void start(Events& events) override;
    void send(SharedBytes bytes) override;
    std::size_t pendingBytes() const override;
    bool backlogOver(std::size_t limit) override;
    void hurry() override;
    void close(SharedBytes goodbye, const std::string& reason) override;
    void abort(const std::string& reason) override;
    void inputTaken(std::size_t bytes) override;
    const TerminalInfo& terminal() const override { return terminal_; }
    const std::string& peerAddress() const override { return address_; }
    std::string peerLabel() const override { return label_; }
    TransportLogin transportLogin() const override { return login_; }

private:
    friend class RelayLink;

    // A connection's pending output grows by at most this many bytes for each byte sent (telnet
    // doubles a 0xFF); the loop's bound on it counts its sends so.
    static constexpr std::size_t MOST_GROWTH = 2;

    void queue(RelayOp op);
    void ready(TerminalInfo terminal, TransportLogin login);
    void input(const std::string& bytes);
    void changed(TerminalInfo terminal);
    void ended(const std::string& reason);

    IoThreads& threads_;
    IoThread& thread_;
    std::shared_ptr<RelayLink> link_;
    RelayMark mark_;               // where this connection's latest op stands in the batch
    RelayMark hurried_;            // where its latest hurry stands: none is due while no op follows
    std::size_t sent_ = 0;         // bytes of the sends and the goodbye queued so far
    std::size_t sentSeen_ = 0;     // sent_ when the pending output was last counted
    std::size_t pendingSeen_ = 0;  // the pending output then
    Events* events_ = nullptr;
    TerminalInfo terminal_;
    TransportLogin login_;
    std::string address_;
    std::string label_;
    bool ended_ = false;  // connectionEnded is reported: nothing more is
};

}  // namespace server
