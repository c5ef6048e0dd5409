// The board as the host core's environment: channel output to the caller's session, console lines
// to the log, channel marks to the terminals, the board's clock, the timers' changes to the
// switchboard, and fatal stops.
#pragma once

#include "platform/host/HostCore.h"

#include <stdexcept>
#include <string>

namespace server {

class Clock;
class Switchboard;

// Thrown by HostEnvironment::fatal: unwinds to the serve command, which logs it, runs the
// shutdown routines once and exits with status 1.
class BoardFatal : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class HostEnvironment : public host::Environment {
public:
    explicit HostEnvironment(Clock& clock) : clock_(clock) {}
    void attach(Switchboard* switchboard) { switchboard_ = switchboard; }

    void deliver(int channel, std::string_view text) override;
    void console(std::string_view line) override;
    void channelMark(int channel, char mark) override;
    int64_t now() override;
    void timersChanged() override;
    [[noreturn]] void fatal(std::string_view text) override;
    std::string keyedFailureTitle() const override;  // names the quiz module the board runs

private:
    Clock& clock_;
    Switchboard* switchboard_ = nullptr;  // null before the board runs: output has nowhere to go
};

}  // namespace server
