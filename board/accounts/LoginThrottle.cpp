// Failed-login throttling, the signup limits and the per-address connection cap.
#include "board/accounts/LoginThrottle.h"

#include <algorithm>

namespace server {

LoginThrottle::LoginThrottle(int maxFailures, int windowSeconds, int throttleSeconds)
    : maxFailures_(std::max(1, maxFailures)),
      windowSeconds_(std::max(1, windowSeconds)),
      throttleSeconds_(std::max(1, throttleSeconds)) {}

void LoginThrottle::forgetOld(Entry& entry, int64_t now) const {
    auto& failures = entry.failures;
    auto recent = std::find_if(failures.begin(), failures.end(),
                               [&](int64_t at) { return now - at < windowSeconds_; });
    failures.erase(failures.begin(), recent);
}

bool LoginThrottle::allowed(const std::string& address, int64_t now) {
    return secondsLeft(address, now) == 0;
}

int64_t LoginThrottle::secondsLeft(const std::string& address, int64_t now) {
    auto found = entries_.find(address);
    if (found == entries_.end()) return 0;
    return std::max<int64_t>(0, found->second.refusedUntil - now);
}

int LoginThrottle::failuresWithin(const std::string& address, int64_t now) {
    auto found = entries_.find(address);
    if (found == entries_.end()) return 0;
    forgetOld(found->second, now);
    return static_cast<int>(found->second.failures.size());
}

void LoginThrottle::failed(const std::string& address, int64_t now) {
    if (entries_.size() >= MAX_TRACKED && entries_.find(address) == entries_.end()) {
        // A full table is swept at most once a second, so a flood cannot make each failure slow.
        if (now != lastPrune_) prune(now);
        lastPrune_ = now;
        if (entries_.size() >= MAX_TRACKED) return;  // every entry is a running refusal: keep them
    }
    Entry& entry = entries_[address];
    forgetOld(entry, now);
    entry.failures.push_back(now);
    if (static_cast<int>(entry.failures.size()) >= maxFailures_) {
        entry.refusedUntil = now + throttleSeconds_;
        entry.failures.clear();
    }
}

void LoginThrottle::succeeded(const std::string& address) {
    entries_.erase(address);
}

// Drops entries that no longer matter (no failure within the window, no refusal running), then,
// if the table is still full, the entries that only count failures; running refusals stay.
void LoginThrottle::prune(int64_t now) {
    for (auto entry = entries_.begin(); entry != entries_.end();) {
        forgetOld(entry->second, now);
        bool stale = entry->second.failures.empty() && entry->second.refusedUntil <= now;
        entry = stale ? entries_.erase(entry) : std::next(entry);
    }
    if (entries_.size() < MAX_TRACKED) return;
    std::erase_if(entries_, [&](const auto& entry) { return entry.second.refusedUntil <= now; });
}

SignupLimit::SignupLimit(int perAddressPerHour, int perMinute)
    : perAddressPerHour_(std::max(1, perAddressPerHour)), perMinute_(std::max(1, perMinute)) {}

// Drops times that have left their windows. The board's own limit bounds how many signups an
// hour can hold, so the table stays small however many addresses sign up.
void SignupLimit::forgetOld(int64_t now) {
    while (!recent_.empty() && now - recent_.front() >= BOARD_WINDOW) recent_.pop_front();
    for (auto entry = byAddress_.begin(); entry != byAddress_.end();) {
        std::erase_if(entry->second, [&](int64_t at) { return now - at >= ADDRESS_WINDOW; });
        entry = entry->second.empty() ? byAddress_.erase(entry) : std::next(entry);
    }
}

SignupLimit::Verdict SignupLimit::check(const std::string& address, int64_t now) {
    forgetOld(now);
    if (static_cast<int>(recent_.size()) >= perMinute_) return Verdict::BoardFull;
    auto found = byAddress_.find(address);
    if (found != byAddress_.end() && static_cast<int>(found->second.size()) >= perAddressPerHour_)
        return Verdict::AddressFull;
    return Verdict::Allowed;
}

void SignupLimit::note(const std::string& address, int64_t now) {
    forgetOld(now);
    recent_.push_back(now);
    byAddress_[address].push_back(now);
}

ConnectionCounter::ConnectionCounter(int maxPerAddress)
    : maxPerAddress_(std::max(1, maxPerAddress)) {}

bool ConnectionCounter::tryAcquire(const std::string& address) {
    int& open = open_[address];
    if (open >= maxPerAddress_) return false;
    ++open;
    return true;
}

void ConnectionCounter::release(const std::string& address) {
    auto found = open_.find(address);
    if (found == open_.end()) return;
    if (--found->second <= 0) open_.erase(found);
}

int ConnectionCounter::count(const std::string& address) const {
    auto found = open_.find(address);
    return found == open_.end() ? 0 : found->second;
}

}  // namespace server
