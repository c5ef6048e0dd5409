// The end-to-end tests' telnet caller: blocking socket, poll() for bounded waits.
#include "TelnetTestClient.h"

#include "tests/support/WriteUntilStalled.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace servertest {
namespace {

// Connects to a loopback port and plays a telnet caller. The waiting methods loop over readSome,
// which keeps the bytes as they came in raw_ and passes them to parse; parse puts text on screen_
// and hands commands to negotiate and subnegotiation, which answer through send. Offers are
// therefore answered only while a test is reading. fd_ is -1 without a connection, and closed_ is
// set once a read finds the end or an error.
constexpr unsigned char IAC = 255, DONT = 254, DO = 253, WONT = 252, WILL = 251, SB = 250, SE = 240;
constexpr unsigned char ECHO = 1, SGA = 3, TTYPE = 24, NAWS = 31;

}  // namespace

TelnetTestClient::TelnetTestClient(int port) : TelnetTestClient(port, Options{}) {}

TelnetTestClient::TelnetTestClient(int port, Options options) : options_(std::move(options)) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd_ < 0) return;
    // Set before connect, because the TCP handshake fixes the window scale from the buffer size.
    if (options_.receiveBuffer > 0) {
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &options_.receiveBuffer,
                     sizeof options_.receiveBuffer);
    }
    // Small writes go out at once instead of waiting until earlier bytes are acknowledged.
    const int one = 1;
    ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    // The port stays 0, so the system picks one. An address that does not parse or bind leaves no
    // connection, rather than one from another address.
    if (!options_.sourceAddress.empty()) {
        sockaddr_in source{};
        source.sin_family = AF_INET;
        if (::inet_pton(AF_INET, options_.sourceAddress.c_str(), &source.sin_addr) != 1 ||
            ::bind(fd_, reinterpret_cast<sockaddr*>(&source), sizeof source) != 0) {
            ::close(fd_);
            fd_ = -1;
            return;
        }
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

TelnetTestClient::~TelnetTestClient() {
    if (fd_ >= 0) ::close(fd_);
}

// Bytes go out unchanged, commands included, so a 255 meant as data must be doubled by the caller.
// MSG_NOSIGNAL makes a write to a closed connection fail with an error instead of a SIGPIPE that
// would end the test process.
void TelnetTestClient::send(std::string_view bytes) {
    while (fd_ >= 0 && !bytes.empty()) {
        const ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        bytes.remove_prefix(static_cast<size_t>(n));
    }
}

void TelnetTestClient::sendLine(std::string_view text) {
    send(std::string(text) + "\r\n");
}

std::size_t TelnetTestClient::sendUntilStalled(std::string_view block, std::size_t most) {
    return fd_ >= 0 ? testsupport::writeUntilStalled(fd_, block, most) : 0;
}

bool TelnetTestClient::readSome(std::chrono::milliseconds timeout) {
    if (fd_ < 0 || closed_) return false;
    pollfd poller{fd_, POLLIN, 0};
    const int ready = ::poll(&poller, 1, static_cast<int>(timeout.count()));
    if (ready <= 0) return false;
    char buffer[8192];
    const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
    if (n <= 0) {
        closed_ = true;
        return false;
    }
    raw_.append(buffer, static_cast<size_t>(n));
    parse({buffer, static_cast<size_t>(n)});
    return true;
}

std::optional<std::string> TelnetTestClient::waitFor(std::string_view text,
                                                     std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (true) {
        if (auto upTo = screen_.take(text)) return upTo;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        // The screen is searched before this check, so text that came just ahead of the close is
        // still found.
        if (left.count() <= 0 || closed_) return std::nullopt;
        readSome(left);
    }
}

// The end shows only after the bytes before it are read; their text stays on screen_ for a later
// waitFor.
bool TelnetTestClient::waitForClose(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!closed_) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        readSome(left);
    }
    return true;
}

void TelnetTestClient::drain(std::chrono::milliseconds period) {
    const auto deadline = std::chrono::steady_clock::now() + period;
    while (!closed_) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return;
        readSome(left);
    }
}

// state_ outlives the call, as a read may end inside a command. With 255 at the end of one read
// and 251 1 in the next, the states go Iac, Verb, then negotiate(251, 1) answers 255 253 1.
void TelnetTestClient::parse(std::string_view bytes) {
    for (char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        switch (state_) {
        case State::Data:
            if (b == IAC) {
                state_ = State::Iac;
            } else {
                screen_.add(b);
            }
            break;
        case State::Iac:
            if (b == IAC) {
                screen_.add(b);
                state_ = State::Data;
            } else if (b == WILL || b == WONT || b == DO || b == DONT) {
                verb_ = b;
                state_ = State::Verb;
            } else if (b == SB) {
                sb_.clear();
                state_ = State::Sb;
            } else {
                state_ = State::Data;
            }
            break;
        case State::Verb:
            negotiate(verb_, b);
            state_ = State::Data;
            break;
        case State::Sb:
            if (b == IAC) {
                state_ = State::SbIac;
            } else {
                sb_ += static_cast<char>(b);
            }
            break;
        case State::SbIac:
            if (b == SE) {
                subnegotiation(sb_);
                state_ = State::Data;
            } else {
                // In the body 255 255 adds a single 255, and 240 ends it only straight after a
                // 255.
                sb_ += static_cast<char>(b);
                state_ = State::Sb;
            }
            break;
        }
    }
}

// A raw caller stays silent, whereas one with answerNegotiation off still refuses: WILL SGA, 255
// 251 3, gets 255 254 3. WONT and DONT get no reply. Echo is agreed one way only: WILL ECHO gets
// DO, but DO ECHO gets WONT.
void TelnetTestClient::negotiate(unsigned char verb, unsigned char option) {
    if (options_.raw) return;
    const bool wanted = options_.answerNegotiation &&
                        (option == ECHO || option == SGA || option == TTYPE || option == NAWS);
    std::string reply;
    if (verb == WILL) reply = {char(IAC), char(wanted ? DO : DONT), char(option)};
    if (verb == DO) reply = {char(IAC), char(wanted && option != ECHO ? WILL : WONT), char(option)};
    if (!reply.empty()) send(reply);
    // The size goes out after the WILL that agrees to it: 80 columns and 24 rows, two bytes each,
    // high byte first.
    if (verb == DO && wanted && option == NAWS) {
        send(std::string{char(IAC), char(SB), char(NAWS), 0, 80, 0, 24, char(IAC), char(SE)});
    }
}

void TelnetTestClient::subnegotiation(const std::string& body) {
    if (options_.raw) return;
    // A body of 24 1 asks for the terminal type; the answer carries 24 0 and the name. The size
    // check keeps body[1] in range.
    if (body.size() >= 2 && static_cast<unsigned char>(body[0]) == TTYPE && body[1] == 1) {
        send(std::string{char(IAC), char(SB), char(TTYPE), 0} + options_.terminalType +
             std::string{char(IAC), char(SE)});
    }
}

// Each answer waits for its prompt, and each wait has its own timeout, so a slow login can take up
// to five of them. The first missing prompt gives false and leaves the connection open at that
// point.
bool TelnetTestClient::enterRoom(const std::string& userId, const std::string& password) {
    if (!waitFor("User-ID (or NEW): ")) return false;
    sendLine(userId);
    if (!waitFor("Password: ")) return false;
    sendLine(password);
    if (!waitFor("Your choice: ")) return false;
    sendLine("1");
    if (!waitFor("Quizmoot - your choice: ")) return false;
    sendLine("0");
    return waitFor("You are in room 0").has_value();
}

}  // namespace servertest
