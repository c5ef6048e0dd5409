// The door socket: made with owner-and-group permissions, a stale one replaced, door callers
// seated as direct calls under their door user-IDs.
#include "board/door/DoorListener.h"

#include "board/DataDirectory.h"
#include "board/accounts/SysopKeys.h"
#include "board/door/DoorConnection.h"
#include "board/door/DoorIdentity.h"
#include "board/door/DoorProtocol.h"
#include "board/loop/EventLog.h"
#include "board/net/DescriptorLimit.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace server {
namespace {

constexpr mode_t SOCKET_MODE = 0660;  // the board's user and group: the door's credential
constexpr auto ACCEPT_RETRY = std::chrono::milliseconds(200);

// True when something listens on the socket file at `path` (another board).
bool socketAnswers(const char* path) {
    const int probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (probe < 0) return false;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path, sizeof address.sun_path - 1);
    const bool answers =
        ::connect(probe, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 ||
        errno == EAGAIN;
    ::close(probe);
    return answers;
}

// Removes a door socket that a board which is gone has left behind.
bool removeStaleSocket(std::string& cause) {
    struct stat status {};
    if (::lstat(DOOR_SOCKET_NAME, &status) != 0) return true;
    if (!S_ISSOCK(status.st_mode)) {
        cause = std::string(DOOR_SOCKET_NAME) + " is in the data directory but is no socket";
        return false;
    }
    if (socketAnswers(DOOR_SOCKET_NAME)) {
        cause = "Another board serves this data directory (its door socket answers)";
        return false;
    }
    ::unlink(DOOR_SOCKET_NAME);
    return true;
}

}  // namespace

DoorListener::DoorListener(asio::io_context& io, Seating& board, SeatDirect seatDirect)
    : board_(board),
      seatDirect_(std::move(seatDirect)),
      acceptor_(io),
      acceptRetry_(io),
      withoutChannel_(DOOR_CONNECTIONS_WITHOUT_CHANNEL, [this] {
          if (!paused_) return;
          paused_ = false;
          acceptNext();
      }) {
    board_.whenStopping([this] { closeSocket(); });
}

DoorListener::~DoorListener() {
    closeSocket();
}

bool DoorListener::listen(std::string& cause) {
    if (board_.config().doorSysopLevel > 0 &&
        !sysopKeysFromMessageFile(MESSAGE_FILE_NAME, sysopKeys_, cause)) {
        return false;
    }
    if (!removeStaleSocket(cause)) return false;
    boost::system::error_code ec;
    const asio::local::stream_protocol::endpoint endpoint(DOOR_SOCKET_NAME);
    acceptor_.open(endpoint.protocol(), ec);
    if (!ec) {
        // The file is made without permissions for others, so there is no moment in which
        // someone outside the board's group could connect.
        const mode_t before = ::umask(0777 & ~SOCKET_MODE);
        acceptor_.bind(endpoint, ec);
        ::umask(before);
    }
    if (!ec) listening_ = true;
    if (!ec && ::chmod(DOOR_SOCKET_NAME, SOCKET_MODE) != 0) {
        ec.assign(errno, boost::system::system_category());
    }
    if (!ec) acceptor_.listen(asio::socket_base::max_listen_connections, ec);
    if (ec) {
        cause =
            "cannot make the door socket " + std::string(DOOR_SOCKET_NAME) + ": " + ec.message();
        closeSocket();
        return false;
    }
    logEvent("door socket " + (std::filesystem::current_path() / DOOR_SOCKET_NAME).string());
    acceptNext();
    return true;
}

void DoorListener::acceptNext() {
    if (board_.stopping() || !acceptor_.is_open()) return;
    if (withoutChannel_.full()) {
        pauseAccepting();
        return;
    }
    acceptor_.async_accept(
        [this](const boost::system::error_code& ec, asio::local::stream_protocol::socket socket) {
            if (board_.stopping() || ec == asio::error::operation_aborted) return;
            if (ec) {
                logEvent("door accept failed: " + ec.message());
                acceptRetry_.expires_after(ACCEPT_RETRY);
                acceptRetry_.async_wait([this](const boost::system::error_code& waitError) {
                    if (!waitError && !board_.stopping()) acceptNext();
                });
                return;
            }
            auto connection = std::make_shared<DoorConnection>(std::move(socket), board_.callLog());
            connection->awaitHello(HELLO_WAIT, withoutChannel_.take(),
                                   [this](const auto& ready) { seatDoorCaller(ready); });
            acceptNext();
        });
}

// Takes no more door connections until one of those without a channel has one or is gone; the
// doors that call meanwhile wait in the socket's backlog. Logged once, then counted a minute at a
// time through the call log while it goes on, so a flood of silent connections writes one line
// a minute, not one each time.
void DoorListener::pauseAccepting() {
    paused_ = true;
    board_.callLog().note("door", "door socket full",
                          "door socket: at its limit of " + std::to_string(withoutChannel_.most()) +
                              " connections without a channel (no hello yet); further doors "
                              "wait until one is done",
                          1);
}

void DoorListener::seatDoorCaller(const std::shared_ptr<DoorConnection>& connection) {
    const DoorHello& hello = connection->hello();
    DirectCall call;
    call.userId =
        doorUserId(hello.alias, hello.board, hello.node,
                   [this](const std::string& userId) { return board_.userOnline(userId); });
    const int sysopLevel = board_.config().doorSysopLevel;
    if (sysopLevel > 0 && hello.level >= sysopLevel) call.keys = sysopKeys_;
    call.charset = hello.emulation == Emulation::Ansi && hello.charset == "utf-8" ? Charset::Utf8
                                                                                  : Charset::Cp437;
    call.timeLeft = std::chrono::seconds(hello.seconds);
    call.origin = logSafe(hello.alias) + " of " + logSafe(hello.board) + " node " +
                  std::to_string(hello.node) + " level " + std::to_string(hello.level) +
                  (call.keys.empty() ? "" : " (sysop keys)");
    seatDirect_(connection, std::move(call));
}

void DoorListener::closeSocket() {
    boost::system::error_code ignored;
    acceptor_.close(ignored);
    acceptRetry_.cancel();
    if (listening_) ::unlink(DOOR_SOCKET_NAME);
    listening_ = false;
}

}  // namespace server
