// How fast one caller's input lines are served: at most `perSecond` a second on average, and up
// to `burst` at once after a pause (a token bucket kept as the time the next line is due). A
// plain class with the time passed in, so the session runs it on the board's clock and the tests
// on a manual one.
#pragma once

#include "board/loop/Clock.h"

namespace server {

class LinePace {
public:
    // `perSecond` 0 serves every line at once; otherwise `burst` (at least 1) lines may come
    // together.
    LinePace(int perSecond, int burst);

    // True when a line may be served at `now`; it then counts.
    bool take(Clock::TimePoint now);
    // When take() says yes again, after it said no.
    Clock::TimePoint nextAt() const { return due_ - slack_; }

private:
    Clock::Duration interval_{};  // the time one line takes of the allowance; 0: no pace
    Clock::Duration slack_{};     // how far lines may run ahead of the pace: burst - 1 intervals
    Clock::TimePoint due_{};      // when the allowance is back to a full burst
};

}  // namespace server
