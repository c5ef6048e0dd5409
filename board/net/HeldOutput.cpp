// Held output: a heap of release times and one timer for its earliest.
#include "board/net/HeldOutput.h"

#include <algorithm>

namespace server {
namespace {

OutputGathering::Clock::time_point nextTick(OutputGathering::Clock::time_point when) {
    const auto tick =
        std::chrono::duration_cast<OutputGathering::Clock::duration>(HeldOutput::TICK);
    const auto since = when.time_since_epoch();
    const auto ticks = (since + tick - OutputGathering::Clock::duration(1)) / tick;
    return OutputGathering::Clock::time_point(ticks * tick);
}

}  // namespace

HeldOutput::HeldOutput(asio::io_context& io) : service(io), timer_(io) {}

bool HeldOutput::later(const Held& a, const Held& b) {
    return a.when != b.when ? a.when > b.when : a.order > b.order;
}

void HeldOutput::hold(OutputGathering::Clock::time_point when, std::function<void()> release) {
    held_.push_back({nextTick(when), nextOrder_++, std::move(release)});
    std::push_heap(held_.begin(), held_.end(), later);
    arm();
}

void HeldOutput::releaseDue(OutputGathering::Clock::time_point now) {
    while (!held_.empty() && held_.front().when <= now) {
        std::pop_heap(held_.begin(), held_.end(), later);
        std::function<void()> release = std::move(held_.back().release);
        held_.pop_back();
        release();
    }
    arm();
}

// The timer waits for the earliest hold; it is moved only when an earlier one comes.
void HeldOutput::arm() {
    if (held_.empty()) return;
    const auto earliest = held_.front().when;
    if (armed_ && armedFor_ <= earliest) return;
    armed_ = true;
    armedFor_ = earliest;
    timer_.expires_at(earliest);
    timer_.async_wait([this](const boost::system::error_code& ec) {
        if (ec) return;  // moved to an earlier time, or the loop is ending
        armed_ = false;
        releaseDue(OutputGathering::Clock::now());
    });
}

}  // namespace server
