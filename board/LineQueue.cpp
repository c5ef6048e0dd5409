// The addresses calling for a line to log in on.
#include "board/LineQueue.h"

namespace server {

// Keeps one record per address while it has a place in the queue or an unfinished call. Refused
// and unfinished calls create records through note, while a plain call only refreshes an existing
// one. Being seated or logging on clears one of the two reasons, and the record goes once neither
// is left or its last call is too old.
void LineQueue::called(const std::string& address, Clock::TimePoint now) {
    auto found = callers_.find(address);
    if (found != callers_.end()) found->second.lastCall = now;
}

void LineQueue::turnedAway(const std::string& address, Clock::TimePoint now) {
    Caller* caller = note(address, now);
    // Turned away at 10 and again at 20, an address keeps 10, so calling again never costs it its
    // place.
    if (caller && !caller->waitingSince) caller->waitingSince = now;
}

bool LineQueue::nextInLine(const std::string& address, Clock::TimePoint now) {
    // Without this, an address that gave up could stay first and block the others.
    forgetLapsed(now);
    const std::string* first = nullptr;
    Clock::TimePoint firstSince;
    for (const auto& [waiting, caller] : callers_) {
        if (caller.waitingSince && (!first || *caller.waitingSince < firstSince)) {
            first = &waiting;
            firstSince = *caller.waitingSince;
        }
    }
    return !first || *first == address;
}

void LineQueue::seated(const std::string& address) {
    auto found = callers_.find(address);
    if (found == callers_.end()) return;
    // Clears only the place; an unfinished call stays on record until a logon.
    found->second.waitingSince.reset();
    forgetIfEmpty(found);
}

void LineQueue::callEnded(const std::string& address, bool loggedOn, Clock::TimePoint now) {
    if (!loggedOn) {
        if (Caller* caller = note(address, now)) caller->unfinished = true;
        return;
    }
    auto found = callers_.find(address);
    if (found == callers_.end()) return;
    found->second.unfinished = false;
    forgetIfEmpty(found);
}

bool LineQueue::isCalling(const std::string& address, Clock::TimePoint now) const {
    auto found = callers_.find(address);
    // Being const, this cannot sweep, so it checks the age itself; exactly live_ still counts, as
    // in forgetLapsed.
    return found != callers_.end() && now - found->second.lastCall <= live_;
}

std::size_t LineQueue::calling(Clock::TimePoint now) {
    forgetLapsed(now);
    return callers_.size();
}

// The address's record, made when it has none, its latest call at `now`; null when the table
// is full of addresses that still call (this one is then not remembered).
LineQueue::Caller* LineQueue::note(const std::string& address, Clock::TimePoint now) {
    auto found = callers_.find(address);
    if (found == callers_.end()) {
        // The sweep walks the whole table, so here it runs only when the table is full.
        if (callers_.size() >= MAX_ADDRESSES) forgetLapsed(now);
        if (callers_.size() >= MAX_ADDRESSES) return nullptr;
        found = callers_.emplace(address, Caller{}).first;
    }
    found->second.lastCall = now;
    return &found->second;
}

void LineQueue::forgetIfEmpty(Callers::iterator found) {
    if (!found->second.waitingSince && !found->second.unfinished) callers_.erase(found);
}

void LineQueue::forgetLapsed(Clock::TimePoint now) {
    std::erase_if(callers_, [&](const auto& entry) { return now - entry.second.lastCall > live_; });
}

}  // namespace server
