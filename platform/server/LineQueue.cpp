// The queue of addresses waiting for a line to log in on.
#include "platform/server/LineQueue.h"

namespace server {

void LineQueue::called(const std::string& address, Clock::TimePoint now) {
    auto found = places_.find(address);
    if (found != places_.end()) found->second.lastCall = now;
}

void LineQueue::turnedAway(const std::string& address, Clock::TimePoint now) {
    if (places_.count(address)) return;
    if (places_.size() >= MAX_PLACES) forgetLapsed(now);
    if (places_.size() >= MAX_PLACES) return;  // full of live places: this one waits without
    places_.emplace(address, Place{now, now});
}

bool LineQueue::nextInLine(const std::string& address, Clock::TimePoint now) {
    forgetLapsed(now);
    const Place* first = nullptr;
    const std::string* firstAddress = nullptr;
    for (const auto& [waiting, place] : places_) {
        if (!first || place.since < first->since) {
            first = &place;
            firstAddress = &waiting;
        }
    }
    return !first || *firstAddress == address;
}

void LineQueue::forgetLapsed(Clock::TimePoint now) {
    std::erase_if(places_, [&](const auto& entry) { return now - entry.second.lastCall > live_; });
}

}  // namespace server
