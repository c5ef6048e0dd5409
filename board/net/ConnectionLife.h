// The life of a caller's connection, the same for every transport. It becomes ready (the
// session is told once); a close starts the end (no more input is reported, nothing more is
// queued, and what is queued, the goodbye last, drains first); the end lets the socket go, once;
// and then the end is reported to the session from the event loop, never from inside a call that
// the session made, with the close's reason when a close gave one. Each transport keeps its
// protocol and what its queue and socket do at each step; this keeps the flags and their order.
// Used on the connection's own thread only.
#pragma once

#include "board/loop/Asio.h"
#include "board/net/Connection.h"

#include <memory>
#include <optional>
#include <string>

namespace server {

class ConnectionLife {
public:
    bool ready() const { return ready_; }
    // close() or an end: no more input is reported, nothing more is queued.
    bool closing() const { return closing_; }
    // The socket is let go; the end is reported or due.
    bool ended() const { return ended_; }

    // Tells `events` that the connection is ready, once, unless it is closing.
    void reportReady(Connection::Events& events);

    // Starts a close for `reason`: false when a close or an end came first (then nothing is
    // to be done). The transport then drains its queue and ends.
    bool close(const std::string& reason);

    // The reason to end with: the close's when a close is under way, else `reason`.
    std::string closeReasonOr(const std::string& reason) const {
        return closing_ ? reason_ : reason;
    }

    // What a finished write means: the end with its failure, or with the close's reason once a
    // close waited for it; nothing while the connection goes on or after its end.
    std::optional<std::string> endAfterWrite(const boost::system::error_code& ec) const;

    // Marks the end for `reason` (the close's when a close gave one): false when it had ended
    // already. The transport then lets its socket and queue go and reports.
    bool end(const std::string& reason);

    // Reports the end to `events` from the loop of `executor`, keeping `self` (the connection
    // that holds this life) until then. Without `events` (a connection never started) nothing
    // is reported.
    template <class Executor, class Self>
    void reportEndSoon(const Executor& executor, std::shared_ptr<Self> self,
                       Connection::Events* events) {
        if (events == nullptr) return;
        asio::post(executor, [self = std::move(self), this, events] { reportEnd(*events); });
    }

    // Reports the end to `events` now, at most once (SSH, when a login check that held the
    // connection's report comes back).
    void reportEnd(Connection::Events& events);

private:
    bool ready_ = false;
    bool closing_ = false;
    bool ended_ = false;
    bool endReported_ = false;
    std::string reason_;  // the close's, then the end's
};

}  // namespace server
