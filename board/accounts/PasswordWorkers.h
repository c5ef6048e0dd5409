// The threads that do the board's password work (Argon2id under the interactive limits: 64 MiB
// and about a tenth of a second of a core each): one per core unless the setting says
// otherwise, no more than the memory cap allows. Waiting work is taken from the callers'
// addresses in turn, so one address's storm of logins does not hold up everybody else's, and
// the threads run at a lower priority than the board's loop and I/O threads, so that a login
// storm never starves the game.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace server {

class PasswordWorkers {
public:
    static constexpr int MEMORY_PER_CHECK_MIB = 64;  // crypto_pwhash_MEMLIMIT_INTERACTIVE
    static constexpr int NICENESS = 10;  // where SCHED_IDLE is refused: added to the niceness
    static constexpr int MOST_NICE = 19;

    // `idle` runs on a worker that finds no work waiting after its last job (to give back what
    // the work keeps between jobs).
    PasswordWorkers(int count, std::function<void()> idle);
    ~PasswordWorkers();  // the work queued still runs; then the threads end
    PasswordWorkers(const PasswordWorkers&) = delete;
    PasswordWorkers& operator=(const PasswordWorkers&) = delete;

    // Runs `job` on a worker thread, after the work queued before for `address` and in turn
    // with the work of the other addresses.
    void post(const std::string& address, std::function<void()> job);
    int count() const { return static_cast<int>(threads_.size()); }

private:
    void work(int number);
    std::function<void()> nextJob(bool& worked);

    std::function<void()> idle_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::map<std::string, std::deque<std::function<void()>>> waiting_;  // by address
    std::deque<std::string> turns_;  // the addresses with waiting work, the next first
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

// The worker count: `configured` (0: one per core), at most what `memoryMiB` holds at
// MEMORY_PER_CHECK_MIB each, and at least one.
int passwordWorkerCount(int configured, int memoryMiB, unsigned cores);

}  // namespace server
