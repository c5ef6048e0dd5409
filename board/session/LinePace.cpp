// The line pace: each served line moves the time the allowance is full again one interval on;
// a line may be served while that time is at most burst - 1 intervals ahead of now.
#include "board/session/LinePace.h"

#include <algorithm>

namespace server {

LinePace::LinePace(int perSecond, int burst) {
    if (perSecond <= 0) return;
    interval_ = std::chrono::duration_cast<Clock::Duration>(std::chrono::seconds(1)) / perSecond;
    slack_ = interval_ * (std::max(burst, 1) - 1);
}

bool LinePace::take(Clock::TimePoint now) {
    if (interval_ == Clock::Duration::zero()) return true;
    const Clock::TimePoint from = std::max(due_, now);
    if (from - now > slack_) return false;
    due_ = from + interval_;
    return true;
}

}  // namespace server
