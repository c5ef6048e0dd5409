// The web port's HTTP caps: the open connections by id, those waiting for a request ordered by
// when their wait began, and the counted ones by address (at most the cap each, so a look
// through one address's list is short).
#include "board/web/WebHttpCaps.h"

namespace server {

WebHttpCaps::WebHttpCaps(int maxPerAddress, int maxInAll)
    : maxPerAddress_(maxPerAddress), maxInAll_(maxInAll) {}

// With a cap of 1 per address and calls to admit() alone, the first connection gets id 1 and waits
// from tick 2. A second from that address drops it and becomes id 3, waiting from tick 4; had id 1
// been answering, the second would be refused.
WebHttpCaps::Admission WebHttpCaps::admit(const std::string& address, bool byAddress) {
    Admission admission;
    if (byAddress) {
        const auto counted = byAddress_.find(address);
        if (counted != byAddress_.end() &&
            static_cast<int>(counted->second.size()) >= maxPerAddress_) {
            admission.dropped = oldestWaitingFrom(address);
            if (admission.dropped == 0) return admission;
        }
    }
    // A connection dropped for the address cap frees a place in the total as well, so one
    // admission never costs two connections.
    if (admission.dropped == 0 && open() >= maxInAll_) {
        admission.dropped = oldestWaiting();
        if (admission.dropped == 0) return admission;
    }
    // With nothing dropped the id is 0, which connections_ never holds, so this does nothing.
    leave(admission.dropped);
    admission.admitted = true;
    admission.id = ++tick_;
    connections_.emplace(admission.id, Entry{address, byAddress, 0});
    if (byAddress) byAddress_[address].push_back(admission.id);
    waiting(admission.id);
    return admission;
}

void WebHttpCaps::waiting(Id id) {
    const auto found = connections_.find(id);
    if (found == connections_.end()) return;
    // Without this, a repeated call would leave a stale key in waiting_ that still names this id.
    stopWaiting(found->second);
    found->second.waitingSince = ++tick_;
    waiting_.emplace(found->second.waitingSince, id);
}

void WebHttpCaps::answering(Id id) {
    const auto found = connections_.find(id);
    if (found != connections_.end()) stopWaiting(found->second);
}

void WebHttpCaps::leave(Id id) {
    const auto found = connections_.find(id);
    // A dropped connection comes here twice, from admit() and from its session's destructor; the
    // second call stops here.
    if (found == connections_.end()) return;
    stopWaiting(found->second);
    if (found->second.byAddress) {
        const auto counted = byAddress_.find(found->second.address);
        std::erase(counted->second, id);
        if (counted->second.empty()) byAddress_.erase(counted);
    }
    connections_.erase(found);
}

WebHttpCaps::Id WebHttpCaps::oldestWaitingFrom(const std::string& address) const {
    Id oldest = 0;
    std::uint64_t since = 0;
    for (Id id : byAddress_.at(address)) {
        const std::uint64_t began = connections_.at(id).waitingSince;
        // A start of 0 marks a connection being answered, which must not give way.
        if (began != 0 && (oldest == 0 || began < since)) {
            oldest = id;
            since = began;
        }
    }
    return oldest;
}

WebHttpCaps::Id WebHttpCaps::oldestWaiting() const {
    return waiting_.empty() ? 0 : waiting_.begin()->second;
}

void WebHttpCaps::stopWaiting(Entry& entry) {
    if (entry.waitingSince == 0) return;
    waiting_.erase(entry.waitingSince);
    entry.waitingSince = 0;
}

}  // namespace server
