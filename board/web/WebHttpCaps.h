// The caps on the web port's HTTP connections, from one address and in all, and which open
// connection gives way when a new one finds a cap reached: the one whose request has been
// incomplete for the longest, so requests trickled in to hold the port cannot keep complete
// ones out. Bookkeeping only, no sockets; used from the event loop.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

namespace server {

class WebHttpCaps {
public:
    using Id = std::uint64_t;  // a connection's, from admit(); never 0

    struct Admission {
        bool admitted = false;
        Id id = 0;       // the new connection's, when admitted
        Id dropped = 0;  // the connection that gave way for it (close it now), or 0
    };

    WebHttpCaps(int maxPerAddress, int maxInAll);

    // A new connection from `address`, counted under it when `byAddress` (a trusted proxy is
    // counted only in all). Admitted when both caps have room; when one is reached (the
    // address's first), admitted in place of the connection there whose wait for a request
    // began first, which is forgotten at once; refused when every connection there is being
    // answered. An admitted connection waits for its first request.
    Admission admit(const std::string& address, bool byAddress);

    // The connection waits for a request from now on: it may give way to a new connection.
    void waiting(Id id);
    // Its request is read: it is answered and does not give way until it waits again.
    void answering(Id id);
    // It is closed or handed on. An id not known (any more) is ignored.
    void leave(Id id);

    int open() const { return static_cast<int>(connections_.size()); }

private:
    struct Entry {
        std::string address;
        bool byAddress;
        std::uint64_t waitingSince;  // the tick its wait began; 0 while answered
    };

    Id oldestWaitingFrom(const std::string& address) const;  // 0 when none waits
    Id oldestWaiting() const;
    void stopWaiting(Entry& entry);

    int maxPerAddress_;
    int maxInAll_;
    std::uint64_t tick_ = 0;                                      // ids and wait starts, counted up
    std::unordered_map<Id, Entry> connections_;                   // every open connection
    std::map<std::uint64_t, Id> waiting_;                         // by the tick their wait began
    std::unordered_map<std::string, std::vector<Id>> byAddress_;  // the counted ones
};

}  // namespace server
