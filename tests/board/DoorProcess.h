// The real `bbshost door` as a calling board starts it: on a pseudo-terminal (a stdio door), or
// with one end of a socket pair inherited as the caller's line (a DOOR32.SYS socket door). The
// test holds the caller's side, types into it and reads what the caller would see.
#pragma once

#include "tests/support/ScreenText.h"

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace doortest {

// A socket pair for a socket door: the door inherits `doorEnd` under the same number, which the
// DOOR32.SYS names; the test keeps `callerEnd`.
struct SocketLine {
    int callerEnd = -1;
    int doorEnd = -1;
};
SocketLine makeSocketLine();

class DoorProcess {
public:
    static constexpr std::chrono::milliseconds WAIT{8000};

    // Another user and group for the door (the test must run as root to give them).
    struct RunAs {
        uid_t uid;
        gid_t gid;
    };

    // `bbshost WORDS...` on a new pseudo-terminal of 80 by 24, as this process's user or `as`
    // (then the copy bbshostFor(as) makes, which the test has checked).
    static std::unique_ptr<DoorProcess> onTerminal(const std::vector<std::string>& words,
                                                   std::optional<RunAs> as = std::nullopt);
    // Another program the calling board runs, `PROGRAM WORDS...`, the same way (a board's
    // rlogin client).
    static std::unique_ptr<DoorProcess> programOnTerminal(const std::string& program,
                                                          const std::vector<std::string>& words,
                                                          std::optional<RunAs> as = std::nullopt);
    // `bbshost WORDS...` with standard input and output on /dev/null and `line.doorEnd` open.
    static std::unique_ptr<DoorProcess> onSocket(const std::vector<std::string>& words,
                                                 SocketLine line);
    ~DoorProcess();
    DoorProcess(const DoorProcess&) = delete;
    DoorProcess& operator=(const DoorProcess&) = delete;

    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }

    // Bytes the caller types.
    void type(std::string_view bytes);
    void typeLine(std::string_view text) { type(std::string(text) + "\r"); }
    // A flood: `bytes` typed again and again, the screen not read, until the door takes no more
    // of them for a second or `most` bytes are typed; the bytes typed.
    std::size_t typeUntilStalled(std::string_view bytes, std::size_t most);
    // The caller's line drops: the test's end of it is closed.
    void hangUp();

    // Reads until `text` is on the caller's screen (ANSI sequences and CR removed) after what
    // earlier waits took; returns the screen text up to and including it.
    std::optional<std::string> waitFor(std::string_view text,
                                       std::chrono::milliseconds timeout = WAIT);
    // Reads what comes within `period`.
    void drain(std::chrono::milliseconds period);
    const std::string& pendingText() const { return screen_.pending(); }
    // Every byte the caller received.
    const std::string& rawBytes() const { return raw_; }

    // The door's exit status once it has ended within `timeout` (-1 for a signal).
    std::optional<int> waitForExit(std::chrono::milliseconds timeout = WAIT);
    // What the door wrote to standard error.
    std::string errors() const;

private:
    DoorProcess() = default;
    bool readSome(std::chrono::milliseconds timeout);

    pid_t pid_ = -1;
    int callerFd_ = -1;  // the pty master or the test's socket end
    std::string errorsPath_;
    std::string raw_;
    testsupport::ScreenText screen_;
    std::optional<int> exitStatus_;
    bool lineClosed_ = false;
};

// bbshost and the library it loads, copied once into a temporary folder that every user may
// enter, so that the door runs as another user wherever the build lies (a checkout in root's
// home or in any folder closed to others). The copy's path, or empty with the reason in `why`
// when `as` cannot run it on this machine (a temporary folder closed to others, say).
std::string bbshostFor(DoorProcess::RunAs as, std::string& why);

// Writes `lines` as a drop file (CR LF line ends) at `path`.
void writeDropFile(const std::string& path, const std::vector<std::string>& lines);

// The 11 lines of a DOOR32.SYS.
std::vector<std::string> door32Lines(int commType, int handle, const std::string& board,
                                     const std::string& alias, int minutes, int emulation, int node,
                                     int securityLevel = 20);

}  // namespace doortest
