// Guards of the login: failed logins counted per address (too many within a window and the
// address is refused for a while) and a cap of connections per address. Plain classes with the
// time passed in; bounded in memory however many addresses call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace server {

class LoginThrottle {
public:
    // `maxFailures` failures within `windowSeconds` refuse the address for `throttleSeconds`.
    LoginThrottle(int maxFailures, int windowSeconds, int throttleSeconds);

    // True when the address may try a login at `now` (seconds).
    bool allowed(const std::string& address, int64_t now);
    // Seconds until a refused address may try again; 0 when it may now.
    int64_t secondsLeft(const std::string& address, int64_t now);
    // A failed login from the address at `now`.
    void failed(const std::string& address, int64_t now);
    // A good login: the address's failures are forgotten.
    void succeeded(const std::string& address);

    std::size_t trackedAddresses() const { return entries_.size(); }

    static constexpr std::size_t MAX_TRACKED = 65536;  // beyond it, stale entries are dropped first

private:
    struct Entry {
        std::vector<int64_t> failures;  // times of failures within the window, oldest first
        int64_t refusedUntil = 0;       // refused while now < refusedUntil
    };
    void forgetOld(Entry& entry, int64_t now) const;
    void prune(int64_t now);

    int maxFailures_;
    int windowSeconds_;
    int throttleSeconds_;
    int64_t lastPrune_ = -1;  // when the full table was last swept
    std::unordered_map<std::string, Entry> entries_;
};

class ConnectionCounter {
public:
    explicit ConnectionCounter(int maxPerAddress);

    // True (and counted) when the address has fewer than the cap open; false otherwise.
    bool tryAcquire(const std::string& address);
    // One connection of the address closed; an address with none is ignored.
    void release(const std::string& address);
    int count(const std::string& address) const;

private:
    int maxPerAddress_;
    std::unordered_map<std::string, int> open_;
};

}  // namespace server
