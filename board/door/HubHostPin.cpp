// The hub pin file: read and appended to under an exclusive flock.
#include "board/door/HubHostPin.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <sstream>

namespace server {
namespace {

// Decides whether the key a hub shows is the expected one and remembers the first one seen. A
// fingerprint passed in settles it alone; otherwise checkHubKey locks the pin file, reads it
// whole, looks the hub up and appends a line if it has none. The lock is held from before the read
// until the descriptor closes on return, so two first calls cannot both find no pin and add one
// each.
constexpr size_t MAX_PIN_FILE = 256 * 1024;

// Closes the descriptor (and so drops its lock) when it goes.
struct OpenFile {
    int fd;
    ~OpenFile() {
        if (fd >= 0) ::close(fd);
    }
};

// Appends up to the end of the file. A read cut short by a signal is tried again; a text past
// MAX_PIN_FILE counts as a failure rather than being cut, so a pin is never missed in an unread
// tail.
bool readAll(int fd, std::string& text) {
    char buffer[4096];
    for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) != 0;) {
        if (got < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        text.append(buffer, static_cast<size_t>(got));
        if (text.size() > MAX_PIN_FILE) return false;
    }
    return true;
}

// The fingerprint pinned for `hub` in the file's text; empty when none is.
std::string pinnedIn(const std::string& text, const std::string& hub) {
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string name;
        std::string fingerprint;
        // The first matching line wins. The name must match exactly, case included; lines with
        // fewer than two words are passed over and words after the second are ignored.
        if (words >> name >> fingerprint && name == hub) return fingerprint;
    }
    return "";
}

std::string changedText(const std::string& hub, const std::string& pinned, const std::string& shown,
                        const std::string& where) {
    return "the host key of the hub " + hub + " has changed: it showed " + shown + ", but " +
           pinned + " is pinned " + where +
           ". Someone may be standing between this board and the hub; ask the hub's sysop for "
           "the fingerprint of its key (bbshost ssh-fingerprint DIR), and only if they have "
           "changed it, take the old line out of the pin file or give --hub-fingerprint";
}

}  // namespace

std::string hubPinPath(const std::string& identityPath) {
    return identityPath + ".known_hubs";
}

PinVerdict checkHubKey(const std::string& pinPath, const std::string& hub,
                       const std::string& fingerprint, const std::string& pinned,
                       std::string& why) {
    // With a fingerprint given, the pin file is neither opened nor created.
    if (!pinned.empty()) {
        if (pinned == fingerprint) return PinVerdict::Trusted;
        why = changedText(hub, pinned, fingerprint, "by --hub-fingerprint");
        return PinVerdict::Changed;
    }
    OpenFile file{::open(pinPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)};
    if (file.fd < 0 || ::flock(file.fd, LOCK_EX) != 0) {
        why = pinPath + ": " + std::strerror(errno);
        return PinVerdict::Failed;
    }
    std::string text;
    if (!readAll(file.fd, text)) {
        why = pinPath + ": cannot be read";
        return PinVerdict::Failed;
    }
    const std::string known = pinnedIn(text, hub);
    if (known == fingerprint) return PinVerdict::Trusted;
    if (!known.empty()) {
        why = changedText(hub, known, fingerprint, "in " + pinPath);
        return PinVerdict::Changed;
    }
    // A last line without its line feed gets one first, or the new pin would run on into the old
    // fingerprint and neither would match.
    std::string line =
        (text.empty() || text.back() == '\n' ? "" : "\n") + hub + " " + fingerprint + "\n";
    // A first key counts as trusted only once its line is written in full and synced to disk.
    if (::lseek(file.fd, 0, SEEK_END) < 0 ||
        ::write(file.fd, line.data(), line.size()) != static_cast<ssize_t>(line.size()) ||
        ::fsync(file.fd) != 0) {
        why = pinPath + ": cannot be written: " + std::strerror(errno);
        return PinVerdict::Failed;
    }
    return PinVerdict::Trusted;
}

}  // namespace server
