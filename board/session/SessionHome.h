// The board as a caller's session sees it: its settings and clock, the board text encoded once
// for all callers, the login desk, where the session reports that it has ended, and the waits of its output
// for durable writes. The
// switchboard is the one.
#pragma once

#include "board/BoardConfig.h"
#include "board/accounts/LoginDesk.h"
#include "board/loop/Clock.h"
#include "board/session/EncodedTextCache.h"

#include <cstdint>
#include <memory>
#include <string>

namespace server {

class CallerSession;

class SessionHome {
public:
    virtual Clock& clock() = 0;
    virtual const BoardConfig& config() const = 0;
    virtual EncodedTextCache& encodings() = 0;
    virtual LoginDesk& desk() = 0;
    // A session has ended: hang-up routines for a logged-on caller, the channel freed.
    virtual void sessionEnded(CallerSession& session, const std::string& reason) = 0;

    // Output that follows a write waits until the write is durable. The ticket a caller's
    // output must wait for: `ticket`, or 0 when output is not held or the write is durable
    // already.
    virtual uint64_t writeToAwait(uint64_t ticket) const = 0;
    // The newest write ticket of the process.
    virtual uint64_t lastWriteTicket() const = 0;
    // `session` holds output back until its releaseOutput says it may go.
    virtual void outputHeld(std::shared_ptr<CallerSession> session) = 0;

protected:
    ~SessionHome() = default;
};

}  // namespace server
