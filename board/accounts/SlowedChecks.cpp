// The line of each slowed user-ID's password checks: one at a time, each after the delay, the
// newest check of an address without failed logins first, then the others in their order.
#include "board/accounts/SlowedChecks.h"

#include <algorithm>

namespace server {

SlowedChecks::SlowedChecks(Clock& clock, Clock::Duration delay, Unblemished unblemished)
    : clock_(clock), delay_(delay), unblemished_(std::move(unblemished)) {}

SlowedChecks::~SlowedChecks() = default;

bool SlowedChecks::holds(const std::string& userId) const {
    return lines_.contains(userId);
}

int SlowedChecks::enqueue(const std::string& userId, const std::string& address,
                          std::function<void()> start) {
    Line& line = lines_[userId];
    // A newcomer's check goes before every waiting one; any other after all that wait.
    const int ahead =
        (line.busy ? 1 : 0) + (unblemished_(address) ? 0 : static_cast<int>(line.waiting.size()));
    line.waiting.push_back({address, std::move(start)});
    if (!line.busy) startNext(userId, line);
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(delay_).count();
    return static_cast<int>(seconds * (ahead + 1));
}

void SlowedChecks::finished(const std::string& userId) {
    auto found = lines_.find(userId);
    if (found == lines_.end()) return;
    found->second.busy = false;
    startNext(userId, found->second);
}

// Takes the newest waiting check of an unblemished address, else the oldest waiting check, and
// starts its delay; a user-ID with nothing left waiting is forgotten.
void SlowedChecks::startNext(const std::string& userId, Line& line) {
    if (line.waiting.empty()) {
        lines_.erase(userId);
        return;
    }
    auto newcomer =
        std::find_if(line.waiting.rbegin(), line.waiting.rend(),
                     [&](const Waiting& waiting) { return unblemished_(waiting.address); });
    auto next = newcomer == line.waiting.rend() ? line.waiting.begin() : std::next(newcomer).base();
    std::function<void()> start = std::move(next->start);
    line.waiting.erase(next);
    line.busy = true;
    line.delay = clock_.after(delay_, std::move(start));
}

}  // namespace server
