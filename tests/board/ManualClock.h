// A clock for in-process tests of the board: time stands still until the test moves it on, and
// alarms ring in time order as it passes them, each at its own time. No sleeping.
#pragma once

#include "board/loop/Clock.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <utility>

namespace servertest {

class ManualClock : public server::Clock {
public:
    static constexpr int64_t START_EPOCH_SECONDS = 1'700'000'000;

    ManualClock()
        : wall_(std::chrono::system_clock::time_point(std::chrono::seconds(START_EPOCH_SECONDS))) {}

    TimePoint now() const override { return steady_; }
    std::chrono::system_clock::time_point wallNow() const override { return wall_; }

    std::unique_ptr<Alarm> at(TimePoint when, std::function<void()> then) override {
        const Key key{when, nextOrder_++};
        pending_.emplace(key, std::move(then));
        return std::make_unique<ManualAlarm>(*this, key);
    }

    // Moves both clocks on by `step`, ringing every alarm that falls due on the way (also those
    // that the ringing ones set). Returns the number of alarms rung.
    int advance(Duration step) {
        const TimePoint target = steady_ + step;
        int rung = 0;
        while (!pending_.empty() && pending_.begin()->first.first <= target) {
            auto due = pending_.begin();
            if (due->first.first > steady_) moveTo(due->first.first);
            std::function<void()> then = std::move(due->second);
            pending_.erase(due);
            then();
            ++rung;
        }
        moveTo(target);
        return rung;
    }

    bool anyAlarm() const { return !pending_.empty(); }

private:
    using Key = std::pair<TimePoint, uint64_t>;

    class ManualAlarm : public Alarm {
    public:
        ManualAlarm(ManualClock& clock, Key key) : clock_(clock), key_(key) {}
        ~ManualAlarm() override { clock_.pending_.erase(key_); }

    private:
        ManualClock& clock_;
        Key key_;
    };

    void moveTo(TimePoint when) {
        wall_ += std::chrono::duration_cast<std::chrono::system_clock::duration>(when - steady_);
        steady_ = when;
    }

    TimePoint steady_{};
    std::chrono::system_clock::time_point wall_;
    uint64_t nextOrder_ = 0;
    std::map<Key, std::function<void()>> pending_;
};

}  // namespace servertest
