// The I/O threads: their event loops, the hand-over of each turn's batch from the board's loop
// (a line for many connections as one op), and the links they hold.
#include "board/net/IoThreads.h"

#include "board/net/HeldOutput.h"
#include "board/net/RelayedConnection.h"

#include <pthread.h>

#include <algorithm>

namespace server {
namespace {

// The same bytes under a count of references of this thread's own, so that the connections'
// queues of one thread take and drop their holds on it without touching the count that the
// other threads' queues share.
SharedBytes heldHere(const SharedBytes& bytes) {
    auto holder = std::make_shared<SharedBytes>(bytes);
    const std::string* text = holder->get();
    return SharedBytes(std::move(holder), text);
}

}  // namespace

IoThread::IoThread(int number) : number_(number), heldOutput_(asio::use_service<HeldOutput>(io_)) {}

IoThread::~IoThread() {
    stop();
}

void IoThread::start() {
    if (thread_.joinable()) return;
    work_ = std::make_unique<asio::executor_work_guard<asio::io_context::executor_type>>(
        asio::make_work_guard(io_));
    thread_ = std::thread([this] {
        const std::string name = "bbs-io-" + std::to_string(number_);
        pthread_setname_np(pthread_self(), name.c_str());
        io_.run();
    });
}

// The links and whatever the connections still have pending go with the event loop's work.
void IoThread::stop() {
    if (!thread_.joinable()) return;
    work_.reset();
    io_.stop();
    thread_.join();
    links_.clear();
    batch_.clear();
    sends_.clear();
}

void IoThread::queue(RelayOp op, RelayMark& mark) {
    batch_.push_back(std::move(op));
    markLatest(mark);
}

// Only the latest sends are looked at, newest first, and none before the link's own latest op:
// so the link's ops keep their order, and a broadcast that reaches the thread's connections
// one by one gathers them into one op.
void IoThread::queueSend(RelayLink& link, const SharedBytes& bytes, RelayMark& mark) {
    const std::size_t after = mark.batch == batchNumber_ ? mark.index + 1 : 0;
    const std::size_t looked = std::min(sends_.size(), SEND_LOOKBACK);
    for (std::size_t back = 1; back <= looked; ++back) {
        const std::size_t index = sends_[sends_.size() - back];
        if (index < after) break;
        if (batch_[index].bytes == bytes) {
            batch_[index].recipients.push_back(&link);
            mark = {batchNumber_, index};
            return;
        }
    }
    RelayOp op{RelayOp::Kind::Send};
    op.bytes = bytes;
    op.recipients.push_back(&link);
    sends_.push_back(batch_.size());
    queue(std::move(op), mark);
}

void IoThread::handOff() {
    if (batch_.empty()) return;
    asio::post(io_, [this, ops = std::move(batch_)]() mutable { run(ops); });
    batch_.clear();
    sends_.clear();
    ++batchNumber_;
}

void IoThread::run(std::vector<RelayOp>& ops) {
    for (RelayOp& op : ops) {
        if (op.kind != RelayOp::Kind::Send) {
            op.link->perform(op);
            continue;
        }
        const SharedBytes bytes = op.recipients.size() > 1 ? heldHere(op.bytes) : op.bytes;
        for (RelayLink* link : op.recipients) link->deliver(bytes);
    }
    // Awake anyway: the output held until now leaves with what this batch added to it.
    heldOutput_.releaseDue(OutputGathering::Clock::now());
}

void IoThread::hold(const std::shared_ptr<RelayLink>& link) {
    link->slot_ = links_.size();
    link->held_ = true;
    links_.push_back(link);
}

void IoThread::letGo(RelayLink& link) {
    if (!link.held_) return;
    link.held_ = false;
    const size_t slot = link.slot_;
    std::shared_ptr<RelayLink> last = std::move(links_.back());
    links_.pop_back();
    if (slot < links_.size()) {
        last->slot_ = slot;
        links_[slot] = std::move(last);
    }
}

IoThreads::IoThreads(asio::io_context& loop, int count) : loop_(loop) {
    for (int number = 0; number < std::max(1, count); ++number) {
        threads_.push_back(std::make_unique<IoThread>(number));
    }
}

IoThreads::~IoThreads() {
    stop();
}

void IoThreads::start() {
    for (auto& thread : threads_) thread->start();
}

void IoThreads::stop() {
    for (auto& thread : threads_) thread->stop();
}

IoThread& IoThreads::next() {
    IoThread& thread = *threads_[nextThread_];
    nextThread_ = (nextThread_ + 1) % threads_.size();
    return thread;
}

IoThread& IoThreads::threadOf(asio::ip::tcp::socket& socket) {
    auto& context = socket.get_executor().context();
    for (auto& thread : threads_) {
        if (&thread->io() == &context) return *thread;
    }
    return *threads_.front();
}

void IoThreads::queue(IoThread& thread, RelayOp op, RelayMark& mark) {
    thread.queue(std::move(op), mark);
    handOffSoon();
}

void IoThreads::queueSend(IoThread& thread, RelayLink& link, const SharedBytes& bytes,
                          RelayMark& mark) {
    thread.queueSend(link, bytes, mark);
    handOffSoon();
}

void IoThreads::handOffSoon() {
    if (handOffPosted_) return;
    handOffPosted_ = true;
    asio::post(loop_, [this] { handOff(); });
}

void IoThreads::handOff() {
    handOffPosted_ = false;
    for (auto& thread : threads_) thread->handOff();
}

int ioThreadCount(int configured, unsigned cores) {
    if (configured > 0) return configured;
    return std::clamp((static_cast<int>(cores) + 1) / 2, 1, 8);
}

}  // namespace server
