// The switchboard: seating callers on channels, the host core's timer, and a clean stop.
#include "platform/server/Switchboard.h"

#include "platform/host/HostCore.h"
#include "platform/server/CallerSession.h"
#include "platform/server/EventLog.h"
#include "platform/server/HostTransport.h"

#include <strings.h>
#include <csignal>
#include <thread>

namespace server {
namespace {

constexpr const char* ALL_LINES_BUSY =
    "\r\nAll lines are busy right now. Please call again in a few minutes.\r\n";
constexpr const char* TOO_MANY_FROM_ADDRESS =
    "\r\nToo many connections from your address. Please hang up one of them first.\r\n";
constexpr const char* BOARD_CLOSING = "\rThe board is closing down. Goodbye!\r";
// A stop waits this long for the callers' goodbyes before it ends the rest.
constexpr auto STOP_GRACE = CallerSession::CLOSE_GRACE + std::chrono::seconds(1);

unsigned workerCount() {
    const unsigned cores = std::thread::hardware_concurrency();
    return cores < 2 ? 1 : (cores < 8 ? 2 : 4);
}

}  // namespace

Switchboard::Switchboard(asio::io_context& io, Clock& clock, const BoardConfig& config,
                         AccountStore& accounts, HostTransport& transport)
    : io_(io),
      clock_(clock),
      config_(config),
      accounts_(accounts),
      transport_(transport),
      desk_(*this),
      connections_(config.maxConnectionsPerAddress),
      workers_(workerCount()),
      lines_(static_cast<size_t>(config.channels)) {
    transport_.attach(this);
}

Switchboard::~Switchboard() {
    workers_.join();
    transport_.attach(nullptr);
}

int Switchboard::run() {
    asio::signal_set signals(io_, SIGINT, SIGTERM);
    signals.async_wait([this](const boost::system::error_code& ec, int signal) {
        if (!ec) stop(signal == SIGINT ? "SIGINT" : "SIGTERM");
    });
    timersChanged();
    io_.run();
    return 0;
}

void Switchboard::whenStopping(std::function<void()> closeListener) {
    listenerClosers_.push_back(std::move(closeListener));
}

void Switchboard::seat(std::shared_ptr<Connection> connection, std::optional<DirectCall> direct) {
    const std::string& address = connection->peerAddress();
    if (stopping_) {
        refuse(*connection, BOARD_CLOSING, "the board is closing down");
        return;
    }
    if (!connections_.tryAcquire(address)) {
        refuse(*connection, TOO_MANY_FROM_ADDRESS, "too many connections from the address");
        return;
    }
    const int channel = freeChannel();
    if (channel < 0) {
        connections_.release(address);
        refuse(*connection, ALL_LINES_BUSY, "all lines busy");
        return;
    }
    logEvent("connect channel " + std::to_string(channel) + " from " + connection->peerLabel());
    auto session =
        std::make_shared<CallerSession>(*this, std::move(connection), channel, std::move(direct));
    lines_[static_cast<size_t>(channel)] = session;
    session->start();
}

// Tells a caller who cannot be served why, then hangs up. The text is plain ASCII, the same
// for every transport.
void Switchboard::refuse(Connection& connection, const char* text, const std::string& why) {
    logEvent("refused " + connection.peerLabel() + ": " + why);
    connection.close(shareBytes(text), why);
}

int Switchboard::freeChannel() const {
    for (size_t channel = 0; channel < lines_.size(); ++channel) {
        if (!lines_[channel]) return static_cast<int>(channel);
    }
    return -1;
}

CallerSession* Switchboard::sessionAt(int channel) const {
    if (channel < 0 || static_cast<size_t>(channel) >= lines_.size()) return nullptr;
    CallerSession* session = lines_[static_cast<size_t>(channel)].get();
    return session && !session->ended() ? session : nullptr;
}

void Switchboard::sessionEnded(CallerSession& session, const std::string& reason) {
    const int channel = session.channel();
    if (session.loggedOn()) host::hangup(channel);
    connections_.release(session.address());
    std::string line = "disconnect channel " + std::to_string(channel);
    if (session.loggedOn()) line += " user " + logSafe(session.userId());
    logEvent(line + " (" + reason + ")");
    lines_[static_cast<size_t>(channel)].reset();
    if (stopping_) finishStopWhenEmpty();
}

bool Switchboard::userOnline(const std::string& userId) const {
    for (const auto& session : lines_) {
        if (session && !session->ended() && session->loggedOn() &&
            strcasecmp(session->userId().c_str(), userId.c_str()) == 0) {
            return true;
        }
    }
    return false;
}

// Sets the alarm for the host core's earliest one-shot timer. Host timers are in whole seconds
// of the wall clock, so the wait ends just after the second they are due in.
void Switchboard::timersChanged() {
    if (stopping_) return;
    const int64_t seconds = host::secondsUntilNextTimer();
    if (seconds < 0) return;
    const auto wallNow = clock_.wallNow();
    const auto dueAt =
        std::chrono::floor<std::chrono::seconds>(wallNow) + std::chrono::seconds(seconds);
    auto delay = std::chrono::duration_cast<Clock::Duration>(dueAt - wallNow);
    if (delay.count() < 0) delay = {};
    const auto deadline = clock_.now() + delay + std::chrono::milliseconds(2);
    if (hostAlarm_ && deadline >= hostDeadline_) return;
    hostDeadline_ = deadline;
    hostAlarm_ = clock_.at(deadline, [this] { runHostTimers(); });
}

void Switchboard::runHostTimers() {
    hostAlarm_.reset();
    host::runDueTimers();  // the core reports the timers left through timersChanged()
}

void Switchboard::stop(const std::string& why) {
    if (stopping_) return;
    logEvent("shutting down (" + why + ")");
    stopping_ = true;
    for (const auto& closeListener : listenerClosers_) closeListener();
    hostAlarm_.reset();
    for (const auto& session : lines_) {
        if (session) {
            auto held = session;
            held->close(BOARD_CLOSING, "board shutdown");
        }
    }
    stopAlarm_ = clock_.after(STOP_GRACE, [this] { finishStop(); });
    finishStopWhenEmpty();
}

void Switchboard::finishStopWhenEmpty() {
    for (const auto& session : lines_) {
        if (session) return;
    }
    finishStop();
}

// The end of a stop: callers still on (a password check still out) are hung up as they are,
// then the modules' shutdown routines close their files.
void Switchboard::finishStop() {
    if (stopped_) return;
    stopped_ = true;
    stopAlarm_.reset();
    for (const auto& session : lines_) {
        if (session) {
            auto held = session;
            sessionEnded(*held, "board shutdown");
        }
    }
    host::shutdownHost();
    logEvent("board stopped");
    io_.stop();
}

}  // namespace server
