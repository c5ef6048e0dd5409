// The board as a caller's session sees it: its settings and clock, the board text encoded once
// for all callers, the login desk, and where the session reports that it has ended. The
// switchboard is the one.
#pragma once

#include "board/BoardConfig.h"
#include "board/accounts/LoginDesk.h"
#include "board/loop/Clock.h"
#include "board/session/EncodedTextCache.h"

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

protected:
    ~SessionHome() = default;
};

}  // namespace server
