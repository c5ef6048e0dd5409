// The call log: the first few of a kind in full, the rest counted and written once a minute.
#include "board/loop/CallLog.h"

#include <algorithm>

namespace server {
namespace {

std::string times(long count) {
    return count == 1 ? "once" : std::to_string(count) + " times";
}

template <class Kinds>
auto findKind(Kinds& kinds, std::string_view name) {
    return std::find_if(kinds.begin(), kinds.end(),
                        [&](const auto& kind) { return kind.name == name; });
}

}  // namespace

CallLog::CallLog(Clock& clock, Sink sink, std::size_t maxAddresses)
    : clock_(clock), sink_(std::move(sink)), maxAddresses_(maxAddresses) {}

void CallLog::note(const std::string& address, std::string_view kind, std::string_view line,
                   int inFull) {
    if (!minuteEnd_) minuteEnd_ = clock_.after(MINUTE, [this] { endMinute(); });
    auto found = addresses_.find(address);
    if (found == addresses_.end()) {
        if (addresses_.size() >= maxAddresses_) {
            count(otherAddresses_, kind);
            return;
        }
        found = addresses_.emplace(address, Kinds{}).first;
    }
    Kinds& kinds = found->second;
    auto held = findKind(kinds, kind);
    if (held == kinds.end()) {
        if (kinds.size() >= MAX_KINDS) {
            count(kinds, kind);
            return;
        }
        held = kinds.insert(kinds.end(), Kind{std::string(kind)});
    }
    if (held->counting || held->shown >= inFull) {
        held->counting = true;
        ++held->counted;
        return;
    }
    ++held->shown;
    sink_(line);
}

void CallLog::flush() {
    endMinute();
    addresses_.clear();
    minuteEnd_.reset();
}

// One more event of `kind` not logged in full; a kind past MAX_KINDS counts as OTHER_KIND.
void CallLog::count(Kinds& kinds, std::string_view kind) {
    auto held = findKind(kinds, kind);
    if (held == kinds.end() && kinds.size() >= MAX_KINDS) {
        kind = OTHER_KIND;
        held = findKind(kinds, kind);
    }
    if (held == kinds.end()) held = kinds.insert(kinds.end(), Kind{std::string(kind)});
    held->counting = true;
    ++held->counted;
}

// The minute is over: a line for each address with counts. Kinds that came in it are counted
// from the start of the next; those that did not, and addresses left with none, are forgotten.
void CallLog::endMinute() {
    minuteEnd_.reset();
    for (auto address = addresses_.begin(); address != addresses_.end();) {
        writeCounts(address->first, address->second);
        address = address->second.empty() ? addresses_.erase(address) : std::next(address);
    }
    writeCounts(OTHER_ADDRESSES, otherAddresses_);
    otherAddresses_.clear();
    if (!addresses_.empty()) minuteEnd_ = clock_.after(MINUTE, [this] { endMinute(); });
}

// "127.0.0.5 in the last minute, not shown one by one: connect 1520 times, ..." when anything
// was counted; the kinds that came are kept, to be counted, the others dropped.
void CallLog::writeCounts(const std::string& address, Kinds& kinds) {
    std::string line;
    for (const Kind& kind : kinds) {
        if (kind.counted == 0) continue;
        line += (line.empty() ? "" : ", ") + kind.name + " " + times(kind.counted);
    }
    if (!line.empty()) sink_(address + " in the last minute, not shown one by one: " + line);
    kinds.erase(
        std::remove_if(kinds.begin(), kinds.end(),
                       [](const Kind& kind) { return kind.shown == 0 && kind.counted == 0; }),
        kinds.end());
    for (Kind& kind : kinds) {
        kind.shown = 0;
        kind.counting = true;
        kind.counted = 0;
    }
}

}  // namespace server
