// The I/O threads: their event loops, the hand-over of each turn's batch from the board's loop,
// and the links they hold.
#include "board/net/IoThreads.h"

#include "board/net/RelayedConnection.h"

#include <pthread.h>

#include <algorithm>

namespace server {

IoThread::IoThread(int number) : number_(number) {}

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
}

void IoThread::handOff() {
    if (batch_.empty()) return;
    asio::post(io_, [this, ops = std::move(batch_)]() mutable { run(std::move(ops)); });
    batch_.clear();
}

void IoThread::run(std::vector<RelayOp> ops) {
    for (RelayOp& op : ops) op.link->perform(op);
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

void IoThreads::queue(IoThread& thread, RelayOp op) {
    thread.queue(std::move(op));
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
