// The board's real clock: the system's steady and wall clocks, with alarms as steady timers of
// the event loop.
#pragma once

#include "board/loop/Asio.h"
#include "board/loop/Clock.h"

namespace server {

class AsioClock : public Clock {
public:
    explicit AsioClock(asio::io_context& io) : io_(io) {}
    TimePoint now() const override { return std::chrono::steady_clock::now(); }
    std::chrono::system_clock::time_point wallNow() const override {
        return std::chrono::system_clock::now();
    }
    std::unique_ptr<Alarm> at(TimePoint when, std::function<void()> then) override;

private:
    asio::io_context& io_;
};

}  // namespace server
