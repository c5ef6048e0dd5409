// The password workers: a queue per address taken in turn, and threads of lower priority.
#include "board/accounts/PasswordWorkers.h"

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace server {

PasswordWorkers::PasswordWorkers(int count, std::function<void()> idle) : idle_(std::move(idle)) {
    for (int number = 0; number < std::max(1, count); ++number) {
        threads_.emplace_back([this, number] { work(number); });
    }
}

PasswordWorkers::~PasswordWorkers() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& thread : threads_) thread.join();
}

void PasswordWorkers::post(const std::string& address, std::function<void()> job) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto& queue = waiting_[address];
        if (queue.empty()) turns_.push_back(address);
        queue.push_back(std::move(job));
    }
    wake_.notify_one();
}

// The first job of the address whose turn it is; that address goes to the back of the line
// when it has more. Empty when stopping with nothing left. A worker that finds nothing waiting
// after it has worked runs the idle routine before it waits.
std::function<void()> PasswordWorkers::nextJob(bool& worked) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (turns_.empty() && worked && idle_) {
        worked = false;
        lock.unlock();
        idle_();
        lock.lock();
    }
    wake_.wait(lock, [this] { return stopping_ || !turns_.empty(); });
    if (turns_.empty()) return nullptr;
    const std::string address = std::move(turns_.front());
    turns_.pop_front();
    auto found = waiting_.find(address);
    std::function<void()> job = std::move(found->second.front());
    found->second.pop_front();
    if (found->second.empty()) {
        waiting_.erase(found);
    } else {
        turns_.push_back(address);
    }
    worked = true;
    return job;
}

namespace {

// Puts the calling worker below every other thread of the board. Under SCHED_IDLE a worker
// runs on what the game and the I/O threads leave of a core and gives the core up the moment
// one of them wakes, so a login storm that keeps every worker busy does not stand between the
// players and their lines; niceness alone still leaves a woken I/O thread waiting for a
// worker's turn to end. Where the policy is refused, the niceness is raised instead.
void lowerPriority() {
    const sched_param none{};
    if (pthread_setschedparam(pthread_self(), SCHED_IDLE, &none) == 0) return;
    const auto thread = static_cast<id_t>(gettid());
    errno = 0;
    const int inherited = getpriority(PRIO_PROCESS, thread);
    if (errno == 0) {
        setpriority(PRIO_PROCESS, thread,
                    std::min(inherited + PasswordWorkers::NICENESS, PasswordWorkers::MOST_NICE));
    }
}

}  // namespace

void PasswordWorkers::work(int number) {
    const std::string name = "bbs-pw-" + std::to_string(number);
    pthread_setname_np(pthread_self(), name.c_str());
    lowerPriority();
    bool worked = false;
    while (std::function<void()> job = nextJob(worked)) job();
    if (worked && idle_) idle_();
}

int passwordWorkerCount(int configured, int memoryMiB, unsigned cores) {
    const int wanted = configured > 0 ? configured : static_cast<int>(std::max(1u, cores));
    const int fitting = std::max(1, memoryMiB / PasswordWorkers::MEMORY_PER_CHECK_MIB);
    return std::clamp(wanted, 1, fitting);
}

}  // namespace server
