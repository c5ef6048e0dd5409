// The caller's line of a door: reading, writing and the terminal mode of standard input.
#include "board/door/DoorCallerLine.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace server {

// Carries bytes between the door and its caller over standard input and output, a plain descriptor
// or a telnet socket. For telnet, receive and send pass the bytes to telnet_, which calls back
// telnetData with the caller's own bytes and telnetWire with bytes for the socket; the other kinds
// use the descriptors directly. Once a write fails, writeFailed_ stays set and every later send
// returns false.
bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t wrote = ::write(fd, bytes.data(), bytes.size());
        if (wrote > 0) {
            bytes.remove_prefix(static_cast<size_t>(wrote));
            continue;
        }
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd wait{fd, POLLOUT, 0};
            // Waits without a time limit. A signal during the wait only leads to another write
            // attempt.
            if (::poll(&wait, 1, -1) < 0 && errno != EINTR) return false;
            continue;
        }
        return false;
    }
    return true;
}

std::unique_ptr<DoorCallerLine> DoorCallerLine::stdio() {
    return std::unique_ptr<DoorCallerLine>(
        new DoorCallerLine(Kind::Stdio, STDIN_FILENO, STDOUT_FILENO));
}

std::unique_ptr<DoorCallerLine> DoorCallerLine::descriptor(int fd, bool telnet) {
    return std::unique_ptr<DoorCallerLine>(
        new DoorCallerLine(telnet ? Kind::Telnet : Kind::Descriptor, fd, fd));
}

DoorCallerLine::DoorCallerLine(Kind kind, int readFd, int writeFd)
    : kind_(kind), readFd_(readFd), writeFd_(writeFd) {
    if (kind_ == Kind::Telnet) {
        // The base class is private, so the conversion has to happen here, inside a member;
        // make_unique could not do it.
        TelnetProtocol::Listener& listener = *this;
        telnet_ = std::make_unique<TelnetProtocol>(listener);
    }
}

DoorCallerLine::~DoorCallerLine() {
    // TCSAFLUSH also drops typed input that nobody has read, so it does not reach the program that
    // gets the terminal back.
    if (terminalTaken_) tcsetattr(readFd_, TCSAFLUSH, &savedTerminal_);
}

void DoorCallerLine::takeTerminal() {
    // A second call must not save the raw mode as the mode to restore. When standard input is no
    // terminal, tcgetattr fails and nothing changes.
    if (kind_ != Kind::Stdio || terminalTaken_ || tcgetattr(readFd_, &savedTerminal_) != 0) return;
    termios raw = savedTerminal_;
    cfmakeraw(&raw);
    if (tcsetattr(readFd_, TCSANOW, &raw) == 0) terminalTaken_ = true;
}

bool DoorCallerLine::receive(std::string& typed, std::string& why) {
    char buffer[4096];
    ssize_t got;
    do {
        got = ::read(readFd_, buffer, sizeof buffer);
    } while (got < 0 && errno == EINTR);
    // Nothing to read yet counts as success, with `typed` unchanged.
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
    if (got <= 0) {
        // A terminal whose other side has closed reads EIO: that is a hang-up as well.
        why = got == 0 || errno == EIO || errno == ECONNRESET
                  ? "the caller hung up"
                  : "the caller's line failed: " + std::string(std::strerror(errno));
        return false;
    }
    if (!telnet_) {
        typed.append(buffer, static_cast<size_t>(got));
        return true;
    }
    // Set only during this call, so telnetData never writes through a pointer to a string that is
    // gone.
    typed_ = &typed;
    telnet_->receive({buffer, static_cast<size_t>(got)});
    typed_ = nullptr;
    if (telnet_->failed()) {
        why = "telnet: " + telnet_->failure();
        return false;
    }
    // Receiving can also write, through telnetWire, so a lost line may show up here first.
    if (writeFailed_) {
        why = "the caller hung up";
        return false;
    }
    return true;
}

bool DoorCallerLine::send(std::string_view bytes) {
    if (writeFailed_) return false;
    if (telnet_) {
        telnet_->send(bytes);
    } else if (!writeAll(writeFd_, bytes)) {
        writeFailed_ = true;
    }
    return !writeFailed_;
}

void DoorCallerLine::tell(std::string_view text) {
    send("\r\n" + std::string(text) + "\r\n");
}

bool DoorCallerLine::windowSize(int& width, int& height) const {
    winsize size{};
    if (kind_ != Kind::Stdio) return false;
    // Standard input is tried second, so the size is still found when output is redirected.
    if (ioctl(writeFd_, TIOCGWINSZ, &size) != 0 && ioctl(readFd_, TIOCGWINSZ, &size) != 0) {
        return false;
    }
    if (size.ws_col == 0 || size.ws_row == 0) return false;
    width = size.ws_col;
    height = size.ws_row;
    return true;
}

void DoorCallerLine::telnetData(std::string_view bytes) {
    if (typed_) typed_->append(bytes);
}

void DoorCallerLine::telnetWire(std::string_view bytes) {
    if (!writeFailed_ && !writeAll(writeFd_, bytes)) writeFailed_ = true;
}

}  // namespace server
