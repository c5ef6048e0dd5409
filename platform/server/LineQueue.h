// The addresses waiting for a line to log in on, in the order they were first turned away: when
// a line falls free by the busy login time, it goes to the address that has waited longest, not
// to whoever calls again fastest. No connection is held while waiting; a place lapses when its
// address stops calling. Bounded in memory however many addresses call.
#pragma once

#include "platform/server/Clock.h"

#include <cstddef>
#include <string>
#include <unordered_map>

namespace server {

class LineQueue {
public:
    static constexpr std::size_t MAX_PLACES = 4096;

    // A place lapses when its address has not called for `live`.
    explicit LineQueue(Clock::Duration live) : live_(live) {}

    // The address calls at `now`: its place, if it has one, is kept.
    void called(const std::string& address, Clock::TimePoint now);
    // The address was turned away at `now`: it gets the last place unless it has one.
    void turnedAway(const std::string& address, Clock::TimePoint now);
    // True when no other address holds a place from before the address's own (an address
    // without a place is next only while nobody waits).
    bool nextInLine(const std::string& address, Clock::TimePoint now);
    // The address got a line: its place is given up.
    void seated(const std::string& address) { places_.erase(address); }

    std::size_t waiting() const { return places_.size(); }

private:
    struct Place {
        Clock::TimePoint since;     // first turned away
        Clock::TimePoint lastCall;  // its latest call
    };
    void forgetLapsed(Clock::TimePoint now);

    Clock::Duration live_;
    std::unordered_map<std::string, Place> places_;
};

}  // namespace server
