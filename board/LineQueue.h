// The addresses calling for a line to log in on, remembered without holding a connection: the
// order in which they were first turned away (when a line falls free by the busy login time, it
// goes to the address that has waited longest, not to whoever calls again fastest), and those
// whose latest call ended before its caller logged on. An address is known as calling until it
// has not called for a while. Bounded in memory however many addresses call.
#pragma once

#include "board/loop/Clock.h"

#include <cstddef>
#include <optional>
#include <string>
#include <unordered_map>

namespace server {

class LineQueue {
public:
    static constexpr std::size_t MAX_ADDRESSES = 4096;  // addresses remembered at once

    // An address is forgotten when it has not called for `live`.
    explicit LineQueue(Clock::Duration live) : live_(live) {}

    // The address calls at `now`: it is remembered for `live` more.
    void called(const std::string& address, Clock::TimePoint now);
    // The address was turned away at `now`: it gets the last place unless it has one.
    void turnedAway(const std::string& address, Clock::TimePoint now);
    // True when no other address holds a place from before the address's own (an address
    // without a place is next only while nobody waits).
    bool nextInLine(const std::string& address, Clock::TimePoint now);
    // The address got a line: its place is given up.
    void seated(const std::string& address);

    // A call from the address ended at `now` before its caller logged on (it hung up, its time
    // ran out or its line went to another caller), or after (`loggedOn`), which clears that.
    void callEnded(const std::string& address, bool loggedOn, Clock::TimePoint now);
    // True when the address is calling for a line: turned away and not seated since, or its
    // latest call ended before a logon, and it has not stopped calling.
    bool isCalling(const std::string& address, Clock::TimePoint now) const;
    // How many addresses are calling for a line.
    std::size_t calling(Clock::TimePoint now);

private:
    struct Caller {
        std::optional<Clock::TimePoint> waitingSince;  // first turned away; none once seated
        bool unfinished = false;                       // the latest call ended before a logon
        Clock::TimePoint lastCall;                     // its latest call
    };
    using Callers = std::unordered_map<std::string, Caller>;
    Caller* note(const std::string& address, Clock::TimePoint now);
    void forgetIfEmpty(Callers::iterator found);
    void forgetLapsed(Clock::TimePoint now);

    Clock::Duration live_;
    Callers callers_;
};

}  // namespace server
