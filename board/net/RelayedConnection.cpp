// The relay between the board's loop and a connection on an I/O thread.
#include "board/net/RelayedConnection.h"

namespace server {

// ---- the I/O thread's side

void RelayLink::perform(RelayOp& op) {
    switch (op.kind) {
    case RelayOp::Kind::Start:
        thread_.hold(op.link);
        inner_->start(*this);
        break;
    case RelayOp::Kind::Send:
        inner_->send(op.bytes);
        inTransit_.fetch_sub(op.bytes->size(), std::memory_order_relaxed);
        break;
    case RelayOp::Kind::Close:
        if (op.bytes) inTransit_.fetch_sub(op.bytes->size(), std::memory_order_relaxed);
        inner_->close(std::move(op.bytes), *op.reason);
        break;
    case RelayOp::Kind::Abort:
        inner_->abort(*op.reason);
        break;
    case RelayOp::Kind::Taken:
        inner_->inputTaken(op.taken);
        break;
    case RelayOp::Kind::Release:
        break;  // the op's hold on the link is the last but the I/O thread's own, if any
    }
}

void RelayLink::connectionReady() {
    asio::post(loop_, [outer = outer_, terminal = inner_->terminal(),
                       login = inner_->transportLogin()]() mutable {
        if (auto connection = outer.lock()) connection->ready(std::move(terminal), login);
    });
}

void RelayLink::connectionInput(std::string_view bytes) {
    asio::post(loop_, [outer = outer_, bytes = std::string(bytes)] {
        if (auto connection = outer.lock()) connection->input(bytes);
    });
}

void RelayLink::connectionChanged() {
    asio::post(loop_, [outer = outer_, terminal = inner_->terminal()]() mutable {
        if (auto connection = outer.lock()) connection->changed(std::move(terminal));
    });
}

// The connection reports nothing after its end: the I/O thread lets go of the link once this
// report is done.
void RelayLink::connectionEnded(const std::string& reason) {
    asio::post(loop_, [outer = outer_, reason] {
        if (auto connection = outer.lock()) connection->ended(reason);
    });
    IoThread& thread = thread_;
    asio::post(thread.io(), [&thread, this] { thread.letGo(*this); });
}

// ---- the loop's side

std::shared_ptr<RelayedConnection> RelayedConnection::make(IoThreads& threads, IoThread& thread,
                                                           std::shared_ptr<Connection> inner) {
    auto link = std::make_shared<RelayLink>(thread, threads.loop(), std::move(inner));
    auto connection = std::make_shared<RelayedConnection>(threads, thread, link);
    link->outer_ = connection;
    return connection;
}

// The connection is not started yet, so what it knows of itself may be read here.
RelayedConnection::RelayedConnection(IoThreads& threads, IoThread& thread,
                                     std::shared_ptr<RelayLink> link)
    : threads_(threads),
      thread_(thread),
      link_(std::move(link)),
      terminal_(link_->inner().terminal()),
      login_(link_->inner().transportLogin()),
      address_(link_->inner().peerAddress()),
      label_(link_->inner().peerLabel()) {}

RelayedConnection::~RelayedConnection() {
    threads_.queue(thread_, RelayOp{std::move(link_), RelayOp::Kind::Release, nullptr, nullptr});
}

void RelayedConnection::queue(RelayOp::Kind kind, SharedBytes bytes, SharedBytes reason) {
    threads_.queue(thread_, RelayOp{link_, kind, std::move(bytes), std::move(reason)});
}

void RelayedConnection::start(Events& events) {
    events_ = &events;
    queue(RelayOp::Kind::Start, nullptr, nullptr);
}

void RelayedConnection::send(SharedBytes bytes) {
    if (!bytes || bytes->empty()) return;
    link_->inTransit().fetch_add(bytes->size(), std::memory_order_relaxed);
    queue(RelayOp::Kind::Send, std::move(bytes), nullptr);
}

std::size_t RelayedConnection::pendingBytes() const {
    return link_->inTransit().load(std::memory_order_relaxed) + link_->inner().pendingBytes();
}

void RelayedConnection::close(SharedBytes goodbye, const std::string& reason) {
    if (goodbye) link_->inTransit().fetch_add(goodbye->size(), std::memory_order_relaxed);
    queue(RelayOp::Kind::Close, std::move(goodbye), shareBytes(reason));
}

void RelayedConnection::abort(const std::string& reason) {
    queue(RelayOp::Kind::Abort, nullptr, shareBytes(reason));
}

// Handed over with the turn's other ops: the connection counts what it reported on its own
// thread, and reads on there.
void RelayedConnection::inputTaken(std::size_t bytes) {
    if (bytes == 0) return;
    threads_.queue(thread_, RelayOp{link_, RelayOp::Kind::Taken, nullptr, nullptr, bytes});
}

void RelayedConnection::ready(TerminalInfo terminal, TransportLogin login) {
    if (ended_ || !events_) return;
    terminal_ = std::move(terminal);
    login_ = std::move(login);
    events_->connectionReady();
}

void RelayedConnection::input(const std::string& bytes) {
    if (ended_ || !events_) return;
    events_->connectionInput(bytes);
}

void RelayedConnection::changed(TerminalInfo terminal) {
    if (ended_ || !events_) return;
    terminal_ = std::move(terminal);
    events_->connectionChanged();
}

void RelayedConnection::ended(const std::string& reason) {
    if (ended_ || !events_) return;
    ended_ = true;
    events_->connectionEnded(reason);
}

}  // namespace server
