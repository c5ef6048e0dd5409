// The log lines of what callers do again and again: connects, refusals and hang-ups before a
// logon, from every transport. Each kind of event from an address is logged as it is the first
// few times in a minute; the rest of that minute are counted, and when the minute is over one
// line per address gives the counts. A kind that comes again in the next minute is counted from
// its start, so while an address goes on calling it writes one line a minute; a kind that has
// not come for a whole minute is logged in full again the next time. Logons, failed logins and
// errors are not for this log: they stay one line each (logEvent).
#pragma once

#include "board/loop/Clock.h"
#include "board/loop/EventLog.h"

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace server {

class CallLog {
public:
    using Sink = std::function<void(std::string_view line)>;

    static constexpr auto MINUTE = std::chrono::minutes(1);
    // Events of one kind from one address logged in full in a minute before the rest are counted:
    // a caller who calls again a few times is seen call by call, a flood is summed up.
    static constexpr int SHOWN_PER_MINUTE = 5;
    // Addresses kept apart in a minute; events of further addresses share one count line, so
    // the log's memory stays bounded however many addresses call.
    static constexpr std::size_t MAX_ADDRESSES = 1024;
    // Kinds kept apart per address (refusal reasons may quote the caller); further ones are
    // counted under OTHER_KIND.
    static constexpr std::size_t MAX_KINDS = 8;
    static constexpr const char* OTHER_KIND = "other";
    static constexpr const char* OTHER_ADDRESSES = "other addresses";

    // Lines go to `sink` (the board's log unless a test listens); the minutes come from `clock`.
    explicit CallLog(Clock& clock, Sink sink = logEvent, std::size_t maxAddresses = MAX_ADDRESSES);
    CallLog(const CallLog&) = delete;
    CallLog& operator=(const CallLog&) = delete;

    // An event of `kind` ("connect", "refused (all lines busy)") from `address`: `line` is
    // logged while this kind from this address is not being counted (the first `inFull` in a
    // minute), else the event is counted.
    void note(const std::string& address, std::string_view kind, std::string_view line,
              int inFull = SHOWN_PER_MINUTE);

    // Writes the counts of the minute so far now (the board is stopping) and starts afresh.
    void flush();

private:
    struct Kind {
        std::string name;
        int shown = 0;          // logged in full this minute
        bool counting = false;  // it came last minute: every event is counted
        long counted = 0;       // this minute's events not logged in full
    };
    using Kinds = std::vector<Kind>;

    static void count(Kinds& kinds, std::string_view kind);
    void endMinute();
    void writeCounts(const std::string& address, Kinds& kinds);

    Clock& clock_;
    Sink sink_;
    std::size_t maxAddresses_;
    std::unordered_map<std::string, Kinds> addresses_;  // addresses logged or counted
    Kinds otherAddresses_;                              // events past maxAddresses_
    std::unique_ptr<Clock::Alarm> minuteEnd_;
};

}  // namespace server
