// The running board: one event loop, the listening socket, one session per occupied channel,
// the host core's timer, the worker threads for password hashing, and the signals that stop it.
#pragma once

#include "platform/server/Asio.h"

#include "platform/server/AccountStore.h"
#include "platform/server/BoardConfig.h"
#include "platform/server/LoginThrottle.h"

#include <chrono>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace server {

class HostTransport;
class TelnetSession;

class Board {
public:
    Board(asio::io_context& io, const BoardConfig& config, AccountStore& accounts,
          HostTransport& transport);
    ~Board();
    Board(const Board&) = delete;
    Board& operator=(const Board&) = delete;

    // Binds the listening socket to a numeric address. Returns false with the reason in
    // `cause`. On success logs "listening on ADDR:PORT" with the port actually bound.
    bool listen(const std::string& address, int port, std::string& cause);
    // Serves callers until SIGINT/SIGTERM; returns the exit status (0 after a clean stop).
    int run();

    // The session on a channel, or null when the line is free or closing.
    TelnetSession* sessionAt(int channel) const;
    // A session has ended: hang-up routines for a logged-on caller, the channel freed.
    void sessionEnded(TelnetSession& session, const std::string& reason);
    // True when a logged-on caller already uses this user-ID (case folded).
    bool userOnline(const std::string& userId) const;
    // After a host core call that may have scheduled a timer.
    void scheduleHostTimer();

    // Runs `work` on a worker thread and then `done(result)` back on the loop thread.
    template <class Work, class Done>
    void offLoop(Work work, Done done) {
        asio::post(workers_, [this, work = std::move(work), done = std::move(done)]() mutable {
            auto result = work();
            asio::post(io_, [done = std::move(done), result = std::move(result)]() mutable {
                done(std::move(result));
            });
        });
    }

    asio::io_context& io() { return io_; }
    const BoardConfig& config() const { return config_; }
    AccountStore& accounts() { return accounts_; }
    LoginThrottle& throttle() { return throttle_; }

private:
    void acceptNext();
    void admit(asio::ip::tcp::socket socket);
    void refuse(asio::ip::tcp::socket socket, const char* text);
    int freeChannel() const;
    void runHostTimer();
    void stop(const char* why);

    asio::io_context& io_;
    const BoardConfig& config_;
    AccountStore& accounts_;
    HostTransport& transport_;
    LoginThrottle throttle_;
    ConnectionCounter connections_;
    asio::ip::tcp::acceptor acceptor_;
    asio::steady_timer acceptRetry_;  // pause after an accept failure (e.g. out of descriptors)
    asio::steady_timer hostTimer_;
    bool hostTimerArmed_ = false;
    asio::steady_timer::time_point hostTimerDeadline_;
    asio::signal_set signals_;
    asio::thread_pool workers_;
    std::vector<std::shared_ptr<TelnetSession>> lines_;  // by channel; null while free
    bool stopping_ = false;
};

}  // namespace server
