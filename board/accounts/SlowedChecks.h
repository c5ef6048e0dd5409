// The password checks of slowed user-IDs: each user-ID's checks run one at a time, each after
// the slowing delay, however many addresses ask at once, so guessing one password from many
// addresses gains nothing over guessing from one. The newest check from an address without
// failed logins goes next, before those of addresses with some (which take their turns in
// order): a caller who comes to type the right password while a set of addresses guesses is
// not queued behind their first guesses, nor behind their later ones. Runs on the event loop;
// bounded by the checks waiting, one entry a user-ID while it has any.
#pragma once

#include "board/loop/Clock.h"

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

namespace server {

class SlowedChecks {
public:
    // Whether an address has no failed logins now: its checks go first.
    using Unblemished = std::function<bool(const std::string& address)>;

    SlowedChecks(Clock& clock, Clock::Duration delay, Unblemished unblemished);
    ~SlowedChecks();

    // True while `userId` (case folded) has a check waiting or running here: further checks of
    // it must join the line, so they keep their turn after the slowing ends.
    bool holds(const std::string& userId) const;
    // Lines up a check of `userId` from `address`: `start` runs when its turn has come and its
    // delay has passed, and the check is one at a time until `finished(userId)` is called.
    // Returns the seconds it is expected to wait (the delay for each check before it, and its own).
    int enqueue(const std::string& userId, const std::string& address, std::function<void()> start);
    // The running check of `userId` has been answered: the next one's delay begins.
    void finished(const std::string& userId);

private:
    struct Waiting {
        std::string address;
        std::function<void()> start;
    };
    struct Line {
        std::deque<Waiting> waiting;          // oldest first
        bool busy = false;                    // a check is in its delay or running
        std::unique_ptr<Clock::Alarm> delay;  // the delay of the check taken next
    };

    void startNext(const std::string& userId, Line& line);

    Clock& clock_;
    Clock::Duration delay_;
    Unblemished unblemished_;
    std::unordered_map<std::string, Line> lines_;  // by user-ID, while it has any check
};

}  // namespace server
