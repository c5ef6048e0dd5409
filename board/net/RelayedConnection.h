// A connection that runs on one of the board's I/O threads, as the session on the board's loop
// sees it: sends, closes and aborts are queued for the I/O thread (handed over once per turn of
// the loop), and the connection's reports come back to the loop in order. The terminal, the
// transport's login and the peer are copies kept on the loop's side; the output still pending
// is read from the connection itself, which keeps that count for any thread.
#pragma once

#include "board/net/Connection.h"
#include "board/net/IoThreads.h"

#include <atomic>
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

    Connection& inner() const { return *inner_; }
    std::atomic<std::size_t>& inTransit() { return inTransit_; }

private:
    friend class RelayedConnection;
    friend class IoThread;

    void connectionReady() override;
    void connectionInput(std::string_view bytes) override;
    void connectionChanged() override;
    void connectionEnded(const std::string& reason) override;

    IoThread& thread_;
    asio::io_context& loop_;
    std::shared_ptr<Connection> inner_;
    std::weak_ptr<RelayedConnection> outer_;  // used on the loop only
    std::atomic<std::size_t> inTransit_{0};   // bytes sent by the loop, not yet handed over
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
    void close(SharedBytes goodbye, const std::string& reason) override;
    void abort(const std::string& reason) override;
    void inputTaken(std::size_t bytes) override;
    const TerminalInfo& terminal() const override { return terminal_; }
    const std::string& peerAddress() const override { return address_; }
    std::string peerLabel() const override { return label_; }
    TransportLogin transportLogin() const override { return login_; }

private:
    friend class RelayLink;

    void queue(RelayOp::Kind kind, SharedBytes bytes, SharedBytes reason);
    void ready(TerminalInfo terminal, TransportLogin login);
    void input(const std::string& bytes);
    void changed(TerminalInfo terminal);
    void ended(const std::string& reason);

    IoThreads& threads_;
    IoThread& thread_;
    std::shared_ptr<RelayLink> link_;
    Events* events_ = nullptr;
    TerminalInfo terminal_;
    TransportLogin login_;
    std::string address_;
    std::string label_;
    bool ended_ = false;  // connectionEnded is reported: nothing more is
};

}  // namespace server
