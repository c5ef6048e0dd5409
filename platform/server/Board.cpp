// The board's event loop: accepting callers onto channels, the host core's timer, and a clean
// stop on SIGINT/SIGTERM.
#include "platform/server/Board.h"

#include "platform/host/HostCore.h"
#include "platform/server/EventLog.h"
#include "platform/server/HostTransport.h"
#include "platform/server/TelnetSession.h"

#include <strings.h>
#include <csignal>

namespace server {
namespace {

// Handed to refuse() as a bare pointer that asio reads during the write, so the text has to
// outlive the call; a string constant does.
constexpr const char* ALL_LINES_BUSY =
    "\r\nAll lines are busy right now. Please call again in a few minutes.\r\n";
constexpr const char* TOO_MANY_FROM_ADDRESS =
    "\r\nToo many connections from your address. Please hang up one of them first.\r\n";
// Gap between a failed accept and the next try. An error that persists would otherwise fail again
// at once and keep the loop busy.
constexpr auto ACCEPT_RETRY = std::chrono::milliseconds(200);

// Sizes the pool that offLoop() posts to. hardware_concurrency() may return 0 when the count is
// unknown, which lands in the first case: 0 or 1 core gives 1 thread, 2 to 7 give 2, and 8 or more
// give 4.
unsigned workerCount() {
    const unsigned cores = std::thread::hardware_concurrency();
    return cores < 2 ? 1 : (cores < 8 ? 2 : 4);
}

std::string endpointText(const asio::ip::tcp::endpoint& endpoint) {
    const asio::ip::address address = endpoint.address();
    const std::string host =
        address.is_v6() ? "[" + address.to_string() + "]" : address.to_string();
    return host + ":" + std::to_string(endpoint.port());
}

}  // namespace

// Keeps references to io, config, accounts and transport, so the four must outlive the board. The
// number of lines is fixed here; channel numbers are indexes into lines_, from 0 to channels - 1.
// The transport learns of the board last, once the members it could reach exist.
Board::Board(asio::io_context& io, const BoardConfig& config, AccountStore& accounts,
             HostTransport& transport)
    : io_(io),
      config_(config),
      accounts_(accounts),
      transport_(transport),
      throttle_(config.failedLoginsPerAddress, config.failedLoginWindowSeconds,
                config.throttleSeconds),
      connections_(config.maxConnectionsPerAddress),
      acceptor_(io),
      acceptRetry_(io),
      hostTimer_(io),
      signals_(io, SIGINT, SIGTERM),
      workers_(workerCount()),
      lines_(static_cast<size_t>(config.channels)) {
    transport_.attach(this);
}

Board::~Board() {
    // Work posted by offLoop() uses this board and posts its result to io_, so the threads have to
    // finish before the members go away. Only then is the transport told to forget the board.
    workers_.join();
    transport_.attach(nullptr);
}

bool Board::listen(const std::string& address, int port, std::string& cause) {
    boost::system::error_code ec;
    const asio::ip::address ip = asio::ip::make_address(address, ec);
    if (ec) {
        cause = "not a numeric address: " + address;
        return false;
    }
    // The cast relies on the caller for a port within 0 to 65535; a larger number would wrap to a
    // different port.
    const asio::ip::tcp::endpoint endpoint(ip, static_cast<unsigned short>(port));
    acceptor_.open(endpoint.protocol(), ec);
    // Lets the board bind again soon after a restart, while connections of the previous run still
    // linger in TIME_WAIT. Each step runs only if the one before it succeeded, so ec still holds
    // the first failure when it is reported below.
    if (!ec) acceptor_.set_option(asio::ip::tcp::acceptor::reuse_address(true), ec);
    if (!ec) acceptor_.bind(endpoint, ec);
    if (!ec) acceptor_.listen(asio::socket_base::max_listen_connections, ec);
    if (ec) {
        cause = "cannot listen on " + endpointText(endpoint) + ": " + ec.message();
        return false;
    }
    // Asks the socket rather than printing endpoint, because with port 0 the system picks the
    // number during bind.
    logEvent("listening on " + endpointText(acceptor_.local_endpoint()));
    return true;
}

// Expects listen() to have succeeded. The three waits armed here keep the loop occupied, and run()
// blocks in io_.run() until stop() ends it with io_.stop().
int Board::run() {
    signals_.async_wait([this](const boost::system::error_code& ec, int signal) {
        if (!ec) stop(signal == SIGINT ? "SIGINT" : "SIGTERM");
    });
    acceptNext();
    scheduleHostTimer();
    io_.run();
    return 0;
}

void Board::acceptNext() {
    acceptor_.async_accept(
        [this](const boost::system::error_code& ec, asio::ip::tcp::socket socket) {
            // Closing the acceptor completes the pending accept with operation_aborted. The flag
            // also covers an accept that had already succeeded when stop() ran: its socket is
            // simply dropped.
            if (stopping_ || ec == asio::error::operation_aborted) return;
            if (ec) {
                logEvent("accept failed: " + ec.message());
                acceptRetry_.expires_after(ACCEPT_RETRY);
                acceptRetry_.async_wait([this](const boost::system::error_code& waitError) {
                    if (!waitError && !stopping_) acceptNext();
                });
                return;
            }
            // One accept is pending at a time. The next starts after this caller has been given a
            // channel or refused, so two admissions cannot compete for the same free line.
            admit(std::move(socket));
            acceptNext();
        });
}

// Decides a new caller's fate in two steps: first the limit per address, then a free channel. A
// successful tryAcquire() must be matched by one release(), either here when no line is free or in
// sessionEnded() when the session is over.
void Board::admit(asio::ip::tcp::socket socket) {
    boost::system::error_code ec;
    const asio::ip::tcp::endpoint peer = socket.remote_endpoint(ec);
    if (ec) return;  // gone before we looked
    const std::string address = peer.address().to_string();
    if (!connections_.tryAcquire(address)) {
        logEvent("refused " + endpointText(peer) + ": too many connections from the address");
        refuse(std::move(socket), TOO_MANY_FROM_ADDRESS);
        return;
    }
    const int channel = freeChannel();
    if (channel < 0) {
        connections_.release(address);
        logEvent("refused " + endpointText(peer) + ": all lines busy");
        refuse(std::move(socket), ALL_LINES_BUSY);
        return;
    }
    auto session = std::make_shared<TelnetSession>(*this, std::move(socket), channel, address);
    // The slot is filled before start(), so the session can already be found through sessionAt()
    // and its channel counts as taken when it begins to work.
    lines_[static_cast<size_t>(channel)] = session;
    logEvent("connect channel " + std::to_string(channel) + " from " + endpointText(peer));
    session->start();
}

// Tells a caller that cannot be served why, then hangs up. The text is plain ASCII, so it
// needs no telnet escaping.
void Board::refuse(asio::ip::tcp::socket socket, const char* text) {
    // The write finishes after this function has returned. The completion handler holds the shared
    // pointer, which keeps the socket alive until the text is sent or the write fails; either way
    // the handler then closes it.
    auto held = std::make_shared<asio::ip::tcp::socket>(std::move(socket));
    asio::async_write(*held, asio::buffer(text, std::char_traits<char>::length(text)),
                      [held](const boost::system::error_code&, size_t) {
                          boost::system::error_code ignored;
                          held->shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
                          held->close(ignored);
                      });
}

// Picks the lowest free channel: with 0 and 1 taken and 2 free it returns 2. A session that has
// finished but is still in its slot counts as taken, because only sessionEnded() empties the slot.
// Returns -1 when no slot is empty.
int Board::freeChannel() const {
    for (size_t channel = 0; channel < lines_.size(); ++channel) {
        if (!lines_[channel]) return static_cast<int>(channel);
    }
    return -1;
}

// Accepts any number, including negative ones and those past the last line. The pointer is
// borrowed: lines_ shares ownership of the session, so it should not be kept beyond the session's
// end.
TelnetSession* Board::sessionAt(int channel) const {
    if (channel < 0 || static_cast<size_t>(channel) >= lines_.size()) return nullptr;
    TelnetSession* session = lines_[static_cast<size_t>(channel)].get();
    return session && !session->finished() ? session : nullptr;
}

void Board::sessionEnded(TelnetSession& session, const std::string& reason) {
    const int channel = session.channel();
    // Only a logged-on caller is hung up in the host core. The hang-up may change which host timer
    // is due first, hence the new look at the schedule.
    if (session.loggedOn()) {
        host::hangup(channel);
        scheduleHostTimer();
    }
    connections_.release(session.address());
    std::string line = "disconnect channel " + std::to_string(channel);
    if (session.loggedOn()) line += " user " + logSafe(session.userId());
    logEvent(line + " (" + reason + ")");
    // This comes last because the slot may hold the last reference to the session, and the lines
    // above still read from it. Emptying the slot is also what makes the channel free for
    // freeChannel().
    lines_[static_cast<size_t>(channel)].reset();
}

bool Board::userOnline(const std::string& userId) const {
    for (const auto& session : lines_) {
        // Skips free lines, sessions already finished and callers still at the login prompt, so a
        // user-ID counts as online only while its session is live. Ann and ANN are the same user
        // here.
        if (session && !session->finished() && session->loggedOn() &&
            strcasecmp(session->userId().c_str(), userId.c_str()) == 0) {
            return true;
        }
    }
    return false;
}

// Arms the timer for the host core's earliest one-shot timer. Host timers are in whole seconds
// of the system clock, so the wait ends just after the second they are due in.
void Board::scheduleHostTimer() {
    if (stopping_) return;
    const int64_t seconds = host::secondsUntilNextTimer();
    // A negative answer means there is no timer to wait for. A wait armed earlier is left alone
    // and does no harm when it fires.
    if (seconds < 0) return;
    const auto systemNow = std::chrono::system_clock::now();
    // Counts from the start of the current second. At 12:00:00.700 with 3 seconds to go, dueAt is
    // 12:00:03.000 and the delay 2.3 seconds; with 0 to go, dueAt lies 0.7 seconds back and the
    // delay becomes zero.
    const auto dueAt =
        std::chrono::floor<std::chrono::seconds>(systemNow) + std::chrono::seconds(seconds);
    auto delay = std::chrono::duration_cast<std::chrono::steady_clock::duration>(dueAt - systemNow);
    if (delay.count() < 0) delay = {};
    // The wait itself runs on the steady clock, so a change of the system time does not stretch or
    // shorten it once armed. The extra 2 ms put the wake-up just past the start of the due second.
    const auto deadline = std::chrono::steady_clock::now() + delay + std::chrono::milliseconds(2);
    // An armed wait that ends sooner or at the same time is enough, since runHostTimer() schedules
    // again afterwards. Only an earlier deadline replaces it.
    if (hostTimerArmed_ && deadline >= hostTimerDeadline_) return;
    hostTimerArmed_ = true;
    hostTimerDeadline_ = deadline;
    // Setting a new expiry cancels the pending wait, whose handler then gets an error and returns
    // without touching hostTimerArmed_; the flag now belongs to the new wait.
    hostTimer_.expires_at(deadline);
    hostTimer_.async_wait([this](const boost::system::error_code& ec) {
        if (ec) return;  // re-armed earlier, or stopping
        // Must be cleared before the timers run. Otherwise the next scheduleHostTimer() would
        // compare against the deadline just passed, find the new one later, and arm nothing.
        hostTimerArmed_ = false;
        runHostTimer();
    });
}

void Board::runHostTimer() {
    host::runDueTimers();
    scheduleHostTimer();
}

// A clean stop: callers are told and hung up (their hang-up routines run), then the modules'
// shutdown routines close their files.
void Board::stop(const char* why) {
    if (stopping_) return;
    logEvent(std::string("shutting down (") + why + ")");
    // Set before anything is closed, so that sessions ending below cannot re-arm the host timer
    // through sessionEnded(), and a late accept is dropped.
    stopping_ = true;
    boost::system::error_code ignored;
    acceptor_.close(ignored);
    acceptRetry_.cancel();
    hostTimer_.cancel();
    signals_.cancel();
    for (const auto& session : lines_) {
        if (session) {
            // sessionEnded() empties the slot that the loop variable refers to. The copy keeps the
            // session alive until closeNow() has returned.
            auto held = session;
            held->closeNow("\rThe board is closing down. Goodbye!\r", "board shutdown");
        }
    }
    // Runs after the callers have been closed, so their hang-ups still find the modules running.
    // io_.stop() comes last and lets run() return.
    host::shutdownHost();
    logEvent("board stopped");
    io_.stop();
}

}  // namespace server
