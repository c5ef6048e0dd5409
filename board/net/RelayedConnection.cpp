// The relay between the board's loop and a connection on an I/O thread.
#include "board/net/RelayedConnection.h"

namespace server {

// ---- the I/O thread's side

void RelayLink::perform(RelayOp& op) {
    switch (op.kind) {
    case RelayOp::Kind::Start:
        thread_.hold(op.owner);
        inner_->start(*this);
        break;
    case RelayOp::Kind::Send:
        deliver(op.bytes);
        break;
    case RelayOp::Kind::Close:
        if (op.bytes) handedOver(op.bytes->size());
        inner_->close(std::move(op.bytes), *op.reason);
        break;
    case RelayOp::Kind::Abort:
        inner_->abort(*op.reason);
        break;
    case RelayOp::Kind::Taken:
        inner_->inputTaken(op.taken);
        break;
    case RelayOp::Kind::Hurry:
        inner_->hurry();
        break;
    case RelayOp::Kind::Release:
        break;  // the op's hold on the link is the last but the I/O thread's own, if any
    }
}

void RelayLink::deliver(const SharedBytes& bytes) {
    inner_->send(bytes);
    handedOver(bytes->size());
}

// Only this thread writes the count, so it is added to without a locked instruction.
void RelayLink::handedOver(std::size_t bytes) {
    handed_.store(handed_.load(std::memory_order_relaxed) + bytes, std::memory_order_relaxed);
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
    RelayOp release{RelayOp::Kind::Release, link_.get()};
    release.owner = std::move(link_);
    threads_.queue(thread_, std::move(release), mark_);
}

void RelayedConnection::queue(RelayOp op) {
    op.link = link_.get();
    threads_.queue(thread_, std::move(op), mark_);
}

void RelayedConnection::start(Events& events) {
    events_ = &events;
    RelayOp start{RelayOp::Kind::Start};
    start.owner = link_;
    queue(std::move(start));
}

void RelayedConnection::send(SharedBytes bytes) {
    if (!bytes || bytes->empty()) return;
    sent_ += bytes->size();
    threads_.queueSend(thread_, *link_, bytes, mark_);
}

std::size_t RelayedConnection::pendingBytes() const {
    return sent_ - link_->handed() + link_->inner().pendingBytes();
}

// What is pending now is at most what was counted last, plus what has been sent since as the
// connection may grow it; only when that bound passes the limit are the counts of the I/O
// thread read again.
bool RelayedConnection::backlogOver(std::size_t limit) {
    if (pendingSeen_ + MOST_GROWTH * (sent_ - sentSeen_) <= limit) return false;
    pendingSeen_ = pendingBytes();
    sentSeen_ = sent_;
    return pendingSeen_ > limit;
}

void RelayedConnection::close(SharedBytes goodbye, const std::string& reason) {
    if (goodbye) sent_ += goodbye->size();
    RelayOp close{RelayOp::Kind::Close};
    close.bytes = std::move(goodbye);
    close.reason = shareBytes(reason);
    queue(std::move(close));
}

void RelayedConnection::abort(const std::string& reason) {
    RelayOp abort{RelayOp::Kind::Abort};
    abort.reason = shareBytes(reason);
    queue(std::move(abort));
}

// Handed over with the turn's other ops: the connection counts what it reported on its own
// thread, and reads on there.
void RelayedConnection::inputTaken(std::size_t bytes) {
    if (bytes == 0) return;
    RelayOp taken{RelayOp::Kind::Taken};
    taken.taken = bytes;
    queue(std::move(taken));
}

// One hurry after the connection's latest op is enough.
void RelayedConnection::hurry() {
    if (mark_.batch == hurried_.batch && mark_.index == hurried_.index) return;
    queue(RelayOp{RelayOp::Kind::Hurry});
    hurried_ = mark_;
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
