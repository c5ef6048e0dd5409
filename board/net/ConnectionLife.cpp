// The steps of a connection's life and the reason each end reports.
#include "board/net/ConnectionLife.h"

namespace server {

// Keeps the one-way flags of a connection's life and settles which reason its end reports. close()
// stores a reason, endAfterWrite() hands it back when a write finishes, end() fixes it and
// reportEnd() delivers it once.
void ConnectionLife::reportReady(Connection::Events& events) {
    if (ready_ || closing_) return;
    ready_ = true;
    events.connectionReady();
}

bool ConnectionLife::close(const std::string& reason) {
    if (closing_ || ended_) return false;
    closing_ = true;
    reason_ = reason;
    return true;
}

std::optional<std::string> ConnectionLife::endAfterWrite(
    const boost::system::error_code& ec) const {
    if (ended_) return std::nullopt;
    if (ec) return "connection lost: " + ec.message();
    if (closing_) return reason_;
    return std::nullopt;
}

bool ConnectionLife::end(const std::string& reason) {
    if (ended_) return false;
    // An earlier close's reason wins over a later one, such as a write failure during the drain,
    // unless it was empty.
    if (!closing_ || reason_.empty()) reason_ = reason;
    ended_ = true;
    closing_ = true;
    return true;
}

void ConnectionLife::reportEnd(Connection::Events& events) {
    if (endReported_) return;
    endReported_ = true;
    events.connectionEnded(reason_);
}

}  // namespace server
