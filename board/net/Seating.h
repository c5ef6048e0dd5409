// The board as its listeners see it: where a new connection goes, whether the board is stopping
// and who is told when it does, the call log of what callers do again and again, the settings and
// who is logged on. The switchboard is the one; a listener gets nothing else of it.
#pragma once

#include "board/BoardConfig.h"
#include "board/loop/CallLog.h"
#include "board/net/Connection.h"

#include <functional>
#include <memory>
#include <string>

namespace server {

class Seating {
public:
    // A new connection from a transport, on the event loop: seated on a channel when the limits
    // allow, else the caller is told why and the connection closed.
    virtual void seat(std::shared_ptr<Connection> connection) = 0;
    virtual bool stopping() const = 0;
    // `closeListener` runs when the board stops, so that no caller is accepted any more.
    virtual void whenStopping(std::function<void()> closeListener) = 0;
    virtual CallLog& callLog() = 0;
    virtual const BoardConfig& config() const = 0;
    // True when a logged-on caller already uses this user-ID (case folded).
    virtual bool userOnline(const std::string& userId) const = 0;

protected:
    ~Seating() = default;
};

}  // namespace server
