// Guards of the login: failed logins counted per key, an address or a user-ID (too many within
// a window and the key is refused or slowed for a while), signups counted per address and in
// total, and a cap of connections per address. Plain classes with the time passed in; bounded
// in memory however many addresses call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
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
    // Failures of the address within the window at `now`, and how many make a refusal.
    int failuresWithin(const std::string& address, int64_t now);
    int maxFailures() const { return maxFailures_; }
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

class SignupLimit {
public:
    enum class Verdict : uint8_t { Allowed, AddressFull, BoardFull };

    SignupLimit(int perAddressPerHour, int perMinute);

    // Whether an account may be made from `address` at `now` (seconds).
    Verdict check(const std::string& address, int64_t now);
    // An account is being made from `address` at `now`.
    void note(const std::string& address, int64_t now);

    static constexpr int64_t ADDRESS_WINDOW = 3600;
    static constexpr int64_t BOARD_WINDOW = 60;

private:
    void forgetOld(int64_t now);

    int perAddressPerHour_;
    int perMinute_;
    std::unordered_map<std::string, std::vector<int64_t>> byAddress_;  // times, oldest first
    std::deque<int64_t> recent_;  // times of the board's signups within BOARD_WINDOW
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
