// The board as the host core's transport: channel output to the caller's session, console lines
// to the log, channel marks to the terminals, the system clock, and fatal stops.
#pragma once

#include "platform/host/HostCore.h"

#include <stdexcept>
#include <string>

namespace server {

class Board;

// Thrown by HostTransport::fatal: unwinds to the serve command, which logs it, runs the
// shutdown routines once and exits with status 1.
class BoardFatal : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class HostTransport : public host::Transport {
public:
    void attach(Board* board) { board_ = board; }

    void deliver(int channel, std::string_view text) override;
    void console(std::string_view line) override;
    void channelMark(int channel, char mark) override;
    int64_t now() override;
    [[noreturn]] void fatal(std::string_view text) override;
    std::string keyedFailureTitle() const override;  // names the quiz module the board runs

private:
    Board* board_ = nullptr;  // null before the board runs: output then has nowhere to go
};

}  // namespace server
