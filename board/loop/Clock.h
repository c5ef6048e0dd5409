// Time as the board's sessions see it: the steady and the wall clock, and one-shot alarms. The
// board runs on AsioClock; tests run a manual clock and move it on without sleeping.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

namespace server {

class Clock {
public:
    using TimePoint = std::chrono::steady_clock::time_point;
    using Duration = std::chrono::steady_clock::duration;

    // A pending call of an alarm's routine; destroying the Alarm cancels it.
    class Alarm {
    public:
        virtual ~Alarm() = default;
    };

    virtual ~Clock() = default;
    virtual TimePoint now() const = 0;
    virtual std::chrono::system_clock::time_point wallNow() const = 0;
    // Calls `then` once at `when` (at once, from the event loop, when `when` has passed), unless
    // the returned Alarm is destroyed before.
    [[nodiscard]] virtual std::unique_ptr<Alarm> at(TimePoint when, std::function<void()> then) = 0;

    // Whole seconds since the epoch, by the wall clock.
    int64_t epochSeconds() const {
        return std::chrono::duration_cast<std::chrono::seconds>(wallNow().time_since_epoch())
            .count();
    }
    [[nodiscard]] std::unique_ptr<Alarm> after(Duration delay, std::function<void()> then) {
        return at(now() + delay, std::move(then));
    }
};

}  // namespace server
