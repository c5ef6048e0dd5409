// A flood from a caller's side for the end-to-end tests: one block written again and again,
// without reading, until the other side stops taking it (or a bound is reached). A board that
// stops reading from a flooder leaves the flood in the flooder's own socket; one that reads on
// takes all of it.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <string_view>

namespace testsupport {

// Writes `block` to `fd` (a socket, a pipe or a terminal) again and again until it has taken
// nothing for `stall`, `most` bytes are written, it fails, or `longest` has passed; returns the
// bytes written. The descriptor is left as blocking or not as it was.
inline std::size_t writeUntilStalled(int fd, std::string_view block, std::size_t most,
                                     std::chrono::milliseconds stall = std::chrono::seconds(1),
                                     std::chrono::milliseconds longest = std::chrono::seconds(20)) {
    struct stat kind {};
    const bool socket = fstat(fd, &kind) == 0 && S_ISSOCK(kind.st_mode);
    const int flags = fcntl(fd, F_GETFL);
    fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    const auto deadline = std::chrono::steady_clock::now() + longest;
    std::size_t written = 0;
    std::size_t offset = 0;  // where in `block` the next write begins
    while (written < most && std::chrono::steady_clock::now() < deadline) {
        pollfd writable{fd, POLLOUT, 0};
        const int ready = ::poll(&writable, 1, static_cast<int>(stall.count()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0 || (writable.revents & (POLLERR | POLLHUP))) break;
        const std::string_view rest = block.substr(offset);
        const ssize_t n = socket ? ::send(fd, rest.data(), rest.size(), MSG_NOSIGNAL)
                                 : ::write(fd, rest.data(), rest.size());
        if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
        if (n <= 0) break;
        written += static_cast<std::size_t>(n);
        offset = (offset + static_cast<std::size_t>(n)) % block.size();
    }
    fcntl(fd, F_SETFL, flags);
    return written;
}

}  // namespace testsupport
