// The bound on a caller's input that the board has not dealt with yet, kept the same way by
// every transport: the connection counts the bytes it reports to the session, the session tells
// it the bytes it has taken (Connection::inputTaken), and the connection arms no further read
// while more than MAX_UNTAKEN of what it reported is still untaken (in transit to the game loop
// or held by the session). It reads on once the session has taken enough. So a caller who types
// faster than the board serves costs the board at most the bound and one read of the
// transport, and the rest waits in the caller's own socket. Used on the connection's own thread
// only.
#pragma once

#include <algorithm>
#include <cstddef>

namespace server {

class InputFlow {
public:
    static constexpr std::size_t MAX_UNTAKEN = 4 * 1024;

    // `bytes` more are reported to the session.
    void reported(std::size_t bytes) { untaken_ += bytes; }

    // Before the connection arms a read: true when it may. False marks the connection stopped,
    // to be woken by taken().
    bool mayRead() {
        stopped_ = untaken_ > MAX_UNTAKEN;
        return !stopped_;
    }

    // The session has taken `bytes`. True when the connection had stopped and is to read on
    // now (once: the next true needs another stop).
    bool taken(std::size_t bytes) {
        untaken_ -= std::min(bytes, untaken_);
        if (!stopped_ || untaken_ > MAX_UNTAKEN) return false;
        stopped_ = false;
        return true;
    }

    std::size_t untaken() const { return untaken_; }
    bool stopped() const { return stopped_; }

private:
    std::size_t untaken_ = 0;  // reported and not yet taken
    bool stopped_ = false;     // a read was due and not armed: taken() wakes the connection
};

}  // namespace server
