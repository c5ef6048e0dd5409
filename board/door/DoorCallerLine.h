// The door's end of the caller's line: standard input and output (a stdio door, put in raw
// mode when it is a terminal), or the descriptor a DOOR32.SYS hands over (a serial line as it
// is, a telnet socket through the board's telnet protocol on libtelnet, so that the caller's
// telnet commands are taken out and 0xFF bytes are escaped).
#pragma once

#include "board/telnet/TelnetProtocol.h"

#include <termios.h>

#include <memory>
#include <string>
#include <string_view>

namespace server {

class DoorCallerLine : private TelnetProtocol::Listener {
public:
    enum class Kind : uint8_t { Stdio, Descriptor, Telnet };

    // The caller on standard input and output, or on an inherited descriptor.
    static std::unique_ptr<DoorCallerLine> stdio();
    static std::unique_ptr<DoorCallerLine> descriptor(int fd, bool telnet);
    ~DoorCallerLine() override;
    DoorCallerLine(const DoorCallerLine&) = delete;
    DoorCallerLine& operator=(const DoorCallerLine&) = delete;

    // Raw mode for a terminal on standard input (no echo, no line editing, no signal keys),
    // given back when the line goes.
    void takeTerminal();

    int readFd() const { return readFd_; }
    // Reads what the caller sent and appends the caller's own bytes to `typed`. False when the
    // caller has hung up or the line failed; `why` says which.
    bool receive(std::string& typed, std::string& why);
    // Writes bytes for the caller, waiting as long as the line needs. False when the line is
    // gone.
    bool send(std::string_view bytes);
    // One line of the door's own, ASCII, on a line of its own.
    void tell(std::string_view text);

    // The window size, when the line is a terminal that knows it.
    bool windowSize(int& width, int& height) const;

private:
    DoorCallerLine(Kind kind, int readFd, int writeFd);
    void telnetData(std::string_view bytes) override;
    void telnetWire(std::string_view bytes) override;
    void telnetChanged() override {}

    Kind kind_;
    int readFd_;
    int writeFd_;
    std::unique_ptr<TelnetProtocol> telnet_;  // Telnet only
    std::string* typed_ = nullptr;            // where telnetData puts the caller's bytes
    bool writeFailed_ = false;
    bool terminalTaken_ = false;
    termios savedTerminal_{};
};

// Writes all of `bytes` to `fd`, waiting while a non-blocking descriptor is full. False when the
// descriptor fails (the peer is gone).
bool writeAll(int fd, std::string_view bytes);

}  // namespace server
