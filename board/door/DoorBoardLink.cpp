// The door socket as the door's link to the board.
#include "board/door/DoorBoardLink.h"

#include "board/door/DoorCallerLine.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace server {

// Owns one connected descriptor and closes it when destroyed. A read takes at most one buffer and
// sorts the result into bytes, nothing yet, closed or failed; a write goes through writeAll.
DescriptorBoardLink::~DescriptorBoardLink() {
    ::close(fd_);
}

DoorBoardLink::Read DescriptorBoardLink::read(std::string& bytes, std::string& why) {
    char buffer[8192];
    ssize_t got;
    do {
        got = ::read(fd_, buffer, sizeof buffer);
    } while (got < 0 && errno == EINTR);
    if (got > 0) {
        bytes.append(buffer, static_cast<size_t>(got));
        return Read::Bytes;
    }
    if (got == 0) return Read::Closed;
    // An empty non-blocking descriptor is no failure: the link stays usable.
    if (errno == EAGAIN || errno == EWOULDBLOCK) return Read::Nothing;
    why = std::strerror(errno);
    return Read::Failed;
}

bool DescriptorBoardLink::write(std::string_view bytes) {
    return writeAll(fd_, bytes);
}

}  // namespace server
