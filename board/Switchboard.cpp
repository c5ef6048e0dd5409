// The switchboard: seating callers on channels, the host core's timer, and a clean stop.
#include "board/Switchboard.h"

#include "board/CallerTexts.h"
#include "board/HostEnvironment.h"
#include "board/accounts/Argon2Check.h"
#include "board/loop/EventLog.h"
#include "board/session/CallerSession.h"
#include "platform/host/HostCore.h"
#include "platform/keyed/Durability.h"

#include <strings.h>
#include <algorithm>
#include <thread>
#include <unordered_map>

namespace server {
namespace {

// A stop waits this long for the callers' goodbyes before it ends the rest.
constexpr auto STOP_GRACE = CallerSession::CLOSE_GRACE + std::chrono::seconds(1);

}  // namespace

Switchboard::Switchboard(asio::io_context& io, Clock& clock, const BoardConfig& config,
                         AccountStore& accounts, HostEnvironment& environment)
    : io_(io),
      clock_(clock),
      config_(config),
      accounts_(accounts),
      environment_(environment),
      callLog_(clock),
      desk_({io, clock, config, callLog_, accounts, workers_,
             [this](const std::string& userId) { return userOnline(userId); }}),
      connections_(config.maxConnectionsPerAddress),
      lineQueue_(std::max<Clock::Duration>(std::chrono::minutes(1),
                                           std::chrono::seconds(2 * config.busyLoginSeconds))),
      workers_(passwordWorkerCount(config.passwordWorkers, config.passwordMemoryMiB,
                                   std::thread::hardware_concurrency()),
               releaseArgon2WorkArea),
      lines_(static_cast<size_t>(config.channels)) {
    environment_.attach(this);
}

Switchboard::~Switchboard() {
    environment_.attach(nullptr);
}

void Switchboard::stopOnSignals() {
    stopSignals_ =
        std::make_unique<StopSignals>([this](const char* signal) { requestStop(signal); });
}

void Switchboard::requestStop(const char* why) {
    const char* none = nullptr;
    if (!stopRequested_.compare_exchange_strong(none, why)) return;
    asio::post(io_, [this] { stopIfRequested(); });
}

void Switchboard::stopIfRequested() {
    const char* why = stopRequested_.load();
    if (why != nullptr && !stopping_) stop(why);
}

int Switchboard::run() {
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
        refuse(*connection, callerText(CallerText::BoardClosing), "the board is closing down");
        return;
    }
    if (!connections_.tryAcquire(address)) {
        refuse(*connection, callerText(CallerText::TooManyFromAddress),
               "too many connections from the address");
        return;
    }
    lineQueue_.called(address, clock_.now());
    int channel = freeChannel();
    const bool loginShareFull = !direct && callersNotLoggedOn() >= loginLineLimit();
    if (channel < 0 || loginShareFull) {
        CallerSession* yielding = lineToTake(address);
        if (!yielding) {
            connections_.release(address);
            if (channel < 0) {
                refuse(*connection, callerText(CallerText::AllLinesBusy), "all lines busy");
            } else {
                refuse(*connection, callerText(CallerText::LoginLinesBusy),
                       "all lines for logging in busy");
            }
            lineQueue_.turnedAway(address, clock_.now());
            return;
        }
        channel = yielding->channel();
        takeLine(*yielding);
    }
    lineQueue_.seated(address);
    callLog_.note(
        address, "connect",
        "connect channel " + std::to_string(channel) + " from " + connection->peerLabel());
    auto session =
        std::make_shared<CallerSession>(*this, std::move(connection), channel, std::move(direct));
    lines_[static_cast<size_t>(channel)] = session;
    session->start();
}

// Tells a caller who cannot be served why, then hangs up. The text is plain ASCII, the same
// for every transport.
void Switchboard::refuse(Connection& connection, const char* text, const std::string& why) {
    callLog_.note(connection.peerAddress(), "refused (" + why + ")",
                  "refused " + connection.peerLabel() + ": " + why);
    connection.close(shareBytes(text), why);
}

int Switchboard::loginLineLimit() const {
    return std::max(1, config_.channels * config_.loginChannelsPercent / 100);
}

int Switchboard::callersNotLoggedOn() const {
    int count = 0;
    for (const auto& session : lines_) {
        if (session && !session->loggedOn()) ++count;
    }
    return count;
}

namespace {

// The lines of callers not logged on that a newcomer might take, found in one pass.
struct LoginLines {
    int newcomerHolds = 0;
    CallerSession* busiest = nullptr;          // the longest waiting of the address holding most
    CallerSession* longest = nullptr;          // the longest waiting of all
    CallerSession* longestAtPrompt = nullptr;  // the longest waiting without a user-ID given
};

LoginLines findLoginLines(const std::vector<std::shared_ptr<CallerSession>>& lines,
                          const std::string& newcomer) {
    std::unordered_map<std::string, int> held;
    for (const auto& session : lines) {
        if (session && !session->loggedOn() && !session->closing()) ++held[session->address()];
    }
    LoginLines found;
    found.newcomerHolds = held.count(newcomer) ? held.at(newcomer) : 0;
    const auto longer = [](CallerSession* best, const CallerSession& session) {
        return !best || session.connectedAt() < best->connectedAt();
    };
    for (const auto& session : lines) {
        if (!session || session->loggedOn() || session->closing() || session->loginWorking()) {
            continue;  // on, on the way out, or about to be on
        }
        if (longer(found.longest, *session)) found.longest = session.get();
        if (!session->userIdGiven() && longer(found.longestAtPrompt, *session)) {
            found.longestAtPrompt = session.get();
        }
        const int holds = held.at(session->address());
        const int best = found.busiest ? held.at(found.busiest->address()) : 0;
        if (holds >= found.newcomerHolds + 2 &&
            (holds > best || (holds == best && longer(found.busiest, *session)))) {
            found.busiest = session.get();
        }
    }
    return found;
}

}  // namespace

// The line a newcomer from `newcomer` may have when the board has none for it: that of a caller
// not logged on, first the longest waiting one of the address that holds the most such lines,
// as long as that address would still hold more than the newcomer's. Then, while at least as
// many addresses call for a line as the share holds (turned away, or their calls ending before
// a logon), a newcomer from an address that holds no such line and is not among them takes the
// line of the caller who has waited longest without giving a user-ID: addresses that call again
// and again keep no new caller out, and take no line from each other either. Else, when the
// newcomer's address is next in the line queue, the line of the one who has waited longest,
// once busyLoginSeconds have passed since it connected. Null when no line may be taken.
CallerSession* Switchboard::lineToTake(const std::string& newcomer) {
    const LoginLines lines = findLoginLines(lines_, newcomer);
    if (lines.busiest) return lines.busiest;
    const Clock::TimePoint now = clock_.now();
    if (lines.longestAtPrompt && lines.newcomerHolds == 0 && !lineQueue_.isCalling(newcomer, now) &&
        lineQueue_.calling(now) >= static_cast<size_t>(loginLineLimit())) {
        return lines.longestAtPrompt;
    }
    const auto busyLogin = std::chrono::seconds(config_.busyLoginSeconds);
    if (!lines.longest || now - lines.longest->connectedAt() < busyLogin) return nullptr;
    return lineQueue_.nextInLine(newcomer, now) ? lines.longest : nullptr;
}

// The caller gives up its channel at once (it holds nothing in the host core) and is let go;
// the session lives on apart until its connection has ended. Its call ends unfinished now, so
// that its address, calling again before that end is reported, takes nobody's line.
void Switchboard::takeLine(CallerSession& session) {
    auto held = std::move(lines_[static_cast<size_t>(session.channel())]);
    leaving_.push_back(held);
    lineQueue_.callEnded(session.address(), false, clock_.now());
    held->close(callerText(CallerText::LoginTimeUp),
                "login time up: the line went to a new caller");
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

// A stop asked for meanwhile comes first: the hang-up routines then announce nothing to callers
// who are being told goodbye.
void Switchboard::sessionEnded(CallerSession& session, const std::string& reason) {
    stopIfRequested();
    const int channel = session.channel();
    auto leaving = std::find_if(leaving_.begin(), leaving_.end(),
                                [&](const auto& held) { return held.get() == &session; });
    if (leaving != leaving_.end()) {
        auto held = std::move(*leaving);
        leaving_.erase(leaving);
        connections_.release(session.address());
        callLog_.note(session.address(), "disconnect (" + reason + ")",
                      "disconnect from channel " + std::to_string(channel) + " (" + reason + ")");
        if (stopping_) finishStopWhenEmpty();
        return;
    }
    lineQueue_.callEnded(session.address(), session.loggedOn(), clock_.now());
    if (session.loggedOn()) host::hangup(channel);
    connections_.release(session.address());
    const std::string line = "disconnect channel " + std::to_string(channel);
    if (session.loggedOn()) {
        logEvent(line + " user " + logSafe(session.userId()) + " (" + reason + ")");
    } else {
        callLog_.note(session.address(), "disconnect (" + reason + ")", line + " (" + reason + ")");
    }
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

uint64_t Switchboard::writeToAwait(uint64_t ticket) const {
    return holdOutput_ && ticket > keyed::durableTicket() ? ticket : 0;
}

uint64_t Switchboard::lastWriteTicket() const {
    return keyed::lastTicket();
}

void Switchboard::outputHeld(std::shared_ptr<CallerSession> session) {
    holding_.push_back(std::move(session));
}

// Called on the syncer's thread or the question-health writer's; one release at a time waits
// on the loop, and it reads the durable ticket when it runs, so it misses no advance.
void Switchboard::writesDurable() {
    if (releasePosted_.exchange(true)) return;
    asio::post(io_, [this] {
        releasePosted_ = false;
        releaseHeldOutput();
    });
}

void Switchboard::releaseHeldOutput() {
    const uint64_t durable = keyed::durableTicket();
    std::vector<std::weak_ptr<CallerSession>> holding;
    holding.swap(holding_);
    for (const auto& weak : holding) {
        auto session = weak.lock();
        if (session && session->releaseOutput(durable)) holding_.push_back(session);
    }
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
            held->close(callerText(CallerText::BoardClosing), "board shutdown");
        }
    }
    stopAlarm_ = clock_.after(STOP_GRACE, [this] { finishStop(); });
    finishStopWhenEmpty();
}

bool Switchboard::anySession() const {
    return !leaving_.empty() ||
           std::any_of(lines_.begin(), lines_.end(), [](const auto& session) { return session; });
}

void Switchboard::finishStopWhenEmpty() {
    if (!anySession()) finishStop();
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
    leaving_.clear();
    host::shutdownHost();
    callLog_.flush();
    logEvent("board stopped");
    io_.stop();
}

}  // namespace server
