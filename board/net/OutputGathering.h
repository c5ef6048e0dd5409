// When a connection's queued output leaves, so that output that follows closely on a write is
// gathered into one write instead of costing a system call (and a segment) per line: a connection
// that wrote less than the interval ago holds what is queued until the interval since that write
// has passed, and then sends all of it at once; a connection that has been quiet as long sends
// at once. Output that answers the caller (its echo, a prompt, a partly typed line redrawn) is
// hurried: it and everything queued before it leave at once. An interval of 0 gathers nothing.
// Pure: the times are passed in, so its rules are tested without a clock. Used on the
// connection's own thread only.
#pragma once

#include <chrono>

namespace server {

class OutputGathering {
public:
    using Clock = std::chrono::steady_clock;

    explicit OutputGathering(std::chrono::milliseconds interval = {}) : interval_(interval) {}

    // When what is queued at `now` is to be written: `now`, or the end of the interval since
    // the last write.
    Clock::time_point leaveAt(Clock::time_point now) const {
        if (hurried_ || interval_.count() <= 0 || !wrote_) return now;
        const Clock::time_point due = lastWrite_ + interval_;
        return due > now ? due : now;
    }
    bool dueNow(Clock::time_point now) const { return leaveAt(now) <= now; }

    // A write has begun at `now`; a hurry is answered by it.
    void wrote(Clock::time_point now) {
        lastWrite_ = now;
        wrote_ = true;
        hurried_ = false;
    }
    // What is queued answers the caller: it leaves with the next write, which is due at once.
    void hurry() { hurried_ = true; }
    bool hurried() const { return hurried_; }

private:
    std::chrono::milliseconds interval_;
    Clock::time_point lastWrite_{};
    bool wrote_ = false;    // nothing written yet: the connection has been quiet
    bool hurried_ = false;  // queued output answers the caller
};

}  // namespace server
