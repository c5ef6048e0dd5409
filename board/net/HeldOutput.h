// The output held back on one event loop to be gathered (OutputGathering), released together:
// each held connection gives the time its output may leave, rounded up to the next tick of
// TICK, and what is due is let go on the loop's first turn at or after that time: at the
// loop's one timer, or earlier when the loop wakes anyway (an I/O thread, for the board's next
// batch, calls releaseDue). So holding output costs the loop no wakeup of its own per
// connection, and the connections held alike leave in one turn. One per io_context (an Asio
// service), used on its thread only.
#pragma once

#include "board/loop/Asio.h"
#include "board/net/OutputGathering.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace server {

class HeldOutput : public asio::execution_context::service {
public:
    using key_type = HeldOutput;
    static inline asio::execution_context::id id;
    static constexpr auto TICK = std::chrono::microseconds(500);

    explicit HeldOutput(asio::io_context& io);

    // `release` runs on the loop's first turn at or after `when` (rounded up to a tick).
    void hold(OutputGathering::Clock::time_point when, std::function<void()> release);
    // Runs what is due at `now`.
    void releaseDue(OutputGathering::Clock::time_point now);
    std::size_t held() const { return held_.size(); }

private:
    struct Held {
        OutputGathering::Clock::time_point when;
        uint64_t order;  // holds of one tick leave in the order they came
        std::function<void()> release;
    };
    static bool later(const Held& a, const Held& b);

    void shutdown() override { held_.clear(); }
    void arm();

    asio::steady_timer timer_;
    OutputGathering::Clock::time_point armedFor_{};
    bool armed_ = false;
    uint64_t nextOrder_ = 0;
    std::vector<Held> held_;  // a heap, the earliest first
};

}  // namespace server
