// The board's I/O threads: a few threads, each with an event loop of its own, on which the
// callers' connections run (socket reads and writes, the protocol, its escaping and framing),
// so that the kernel's send path, the costliest part of a broadcast, runs on every core while
// the host core and the modules stay on the board's one loop thread. What the loop thread has
// for the connections of an I/O thread in one turn of its loop is handed over in one batch, and
// a line that goes to many of a thread's connections is one op in it: the buffer once, with
// the list of its recipients on that thread.
#pragma once

#include "board/loop/Asio.h"
#include "board/net/Connection.h"

#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace server {

class HeldOutput;
class RelayLink;

// What the board's loop asks of connections on an I/O thread, in order.
struct RelayOp {
    enum class Kind : uint8_t {
        Start,    // start the connection, its reports relayed to the loop
        Send,     // queue `bytes` on each of `recipients`, in their order
        Close,    // close with goodbye `bytes` and reason `reason`
        Abort,    // abort with reason `reason`
        Taken,    // the session has taken `taken` bytes of the input
        Hurry,    // what is queued leaves now, without waiting to be gathered with more
        Release,  // the loop's side is gone: the link is let go on its own thread
    };
    Kind kind;
    // Every kind but Send: the connection. The loop's side keeps its link until the Release op,
    // the last of the connection's ops, which holds it (as Start does) in `owner`.
    RelayLink* link = nullptr;
    std::shared_ptr<RelayLink> owner;
    SharedBytes bytes;
    SharedBytes reason;
    std::size_t taken = 0;
    std::vector<RelayLink*> recipients;  // Send
};

// Where a connection's latest op stands in its thread's batch; kept by the loop's side of the
// connection, so that a send joins an op of the batch only when nothing of the connection
// comes after that op.
struct RelayMark {
    uint64_t batch = 0;  // the batch's number; 0: none yet
    std::size_t index = 0;
};

class IoThread {
public:
    // A send looks this far back in the batch for an op with the same buffer to join.
    static constexpr std::size_t SEND_LOOKBACK = 8;

    explicit IoThread(int number);
    ~IoThread();
    IoThread(const IoThread&) = delete;
    IoThread& operator=(const IoThread&) = delete;

    asio::io_context& io() { return io_; }
    int number() const { return number_; }

    void start();
    // Ends the thread; links still held are let go with the event loop's pending work.
    void stop();

    // From the board's loop: the op waits for the end of the loop's turn (IoThreads::handOff).
    // `mark` is the connection's.
    void queue(RelayOp op, RelayMark& mark);
    // From the board's loop: `bytes` for `link` after everything queued for it, as a recipient
    // of the batch's op with the same buffer when none of the link's ops comes after that op.
    void queueSend(RelayLink& link, const SharedBytes& bytes, RelayMark& mark);
    bool queued() const { return !batch_.empty(); }
    // Ops waiting for the hand-over: one for a line sent to many of this thread's connections.
    std::size_t batchSize() const { return batch_.size(); }
    void handOff();

    // From this thread: a started connection's link is held here until the connection ends,
    // since the connection reports to it.
    void hold(const std::shared_ptr<RelayLink>& link);
    void letGo(RelayLink& link);

private:
    void run(std::vector<RelayOp>& ops);
    void markLatest(RelayMark& mark) const { mark = {batchNumber_, batch_.size() - 1}; }

    int number_;
    asio::io_context io_{1};
    HeldOutput& heldOutput_;  // the output this thread's connections hold to gather
    std::unique_ptr<asio::executor_work_guard<asio::io_context::executor_type>> work_;
    std::thread thread_;
    // The loop's side: the ops of this turn not yet handed over, the batch's number, and where
    // its latest sends stand.
    std::vector<RelayOp> batch_;
    uint64_t batchNumber_ = 1;
    std::vector<std::size_t> sends_;
    std::vector<std::shared_ptr<RelayLink>> links_;  // this thread's side
};

class IoThreads {
public:
    // `count` threads (at least one) beside the loop thread of `loop`.
    IoThreads(asio::io_context& loop, int count);
    ~IoThreads();

    void start();
    void stop();
    int count() const { return static_cast<int>(threads_.size()); }
    asio::io_context& loop() { return loop_; }

    // The thread for a new connection: each in turn.
    IoThread& next();
    // The thread whose event loop `socket` was made for.
    IoThread& threadOf(asio::ip::tcp::socket& socket);

    // From the board's loop: `op`, or a send, for a connection of `thread`, handed over with
    // everything else of this turn once the loop has run what it has ready now.
    void queue(IoThread& thread, RelayOp op, RelayMark& mark);
    void queueSend(IoThread& thread, RelayLink& link, const SharedBytes& bytes, RelayMark& mark);

private:
    void handOffSoon();
    void handOff();

    asio::io_context& loop_;
    std::vector<std::unique_ptr<IoThread>> threads_;
    size_t nextThread_ = 0;
    bool handOffPosted_ = false;
};

// The I/O thread count for `configured` (0: from the cores: half of them rounded up, 1 to 8;
// fewer made the tail of a board's delivery times longer at 10,000 callers, and held SSH
// callers at 1,000 lines a second to a p99 of 14 ms instead of 3).
int ioThreadCount(int configured, unsigned cores);

}  // namespace server
