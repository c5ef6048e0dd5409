// The board's switchboard: the channel table with one session per occupied channel, the limits
// that every transport shares (channels, connections per address, the login desk's throttles),
// the host core's timer, the worker threads for password hashing, and the stop on SIGINT/SIGTERM.
// Transports bring their connections to seat(); listening is theirs.
#pragma once

#include "board/BoardConfig.h"
#include "board/LineQueue.h"
#include "board/accounts/AccountStore.h"
#include "board/accounts/LoginDesk.h"
#include "board/accounts/LoginThrottle.h"
#include "board/accounts/PasswordWorkers.h"
#include "board/loop/Asio.h"
#include "board/loop/CallLog.h"
#include "board/loop/Clock.h"
#include "board/loop/StopSignals.h"
#include "board/net/Connection.h"
#include "board/net/Seating.h"
#include "board/session/DirectCall.h"
#include "board/session/EncodedTextCache.h"
#include "board/session/SessionHome.h"

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace server {

class CallerSession;
class HostEnvironment;

// The board that the listeners seat connections on (Seating) and that the sessions live in
// (SessionHome).
class Switchboard final : public Seating, public SessionHome {
public:
    Switchboard(asio::io_context& io, Clock& clock, const BoardConfig& config,
                AccountStore& accounts, HostEnvironment& environment);
    ~Switchboard();
    Switchboard(const Switchboard&) = delete;
    Switchboard& operator=(const Switchboard&) = delete;

    // A new connection from any transport: a session on a free channel when the limits allow,
    // else the caller is told why and the connection closed. Call it from the event loop. With
    // `direct`, the caller is already known (a door caller) and skips the login and the menu.
    // Callers who have not logged on hold at most loginChannelsPercent of the channels, so the
    // rest stay for callers who have; when a newcomer finds no line for logging in, a caller not
    // logged on may have to give up the line (see lineToTake).
    void seat(std::shared_ptr<Connection> connection, std::optional<DirectCall> direct);
    void seat(std::shared_ptr<Connection> connection) override { seat(std::move(connection), {}); }

    // SIGINT and SIGTERM stop the board from now on (watched on a thread of their own,
    // StopSignals): call it before the listeners open, so that a signal that comes before run()
    // is kept for it.
    void stopOnSignals();
    // From any thread: stop for `why` (a text that lives as long as the program) as soon as the
    // loop can: at the next hang-up it handles, so that hang-ups waiting in the loop are not
    // each announced before the stop, or when the posted stop comes up, whichever is first.
    void requestStop(const char* why);
    // Serves callers until stopped; returns the exit status (0 after a clean stop).
    int run();
    // A clean stop: listeners closed, every caller told and hung up (their hang-up routines
    // run), then the modules' shutdown routines, then the event loop ends.
    void stop(const std::string& why);
    bool stopping() const override { return stopping_; }
    // `closeListener` runs when the board stops, so that no caller is accepted any more.
    void whenStopping(std::function<void()> closeListener) override;

    // The session on a channel, or null when the line is free or its connection has ended.
    CallerSession* sessionAt(int channel) const;
    // A session has ended: hang-up routines for a logged-on caller, the channel freed.
    void sessionEnded(CallerSession& session, const std::string& reason) override;
    // True when a logged-on caller already uses this user-ID (case folded).
    bool userOnline(const std::string& userId) const override;
    // The host core's timers have changed: the alarm is set for the earliest.
    void timersChanged();

    // Output that follows a write waits until the write is durable: from now on, what a caller
    // is shown after a write of the host core's routine serving it (an award, a question the
    // editor stored) or of its login (the logon's time, a new account) waits for the process's
    // syncer (platform/keyed/Durability.h), which the caller of this must run; nobody else
    // waits. Off until then (the sessions' tests run without a syncer).
    void holdOutputUntilDurable() { holdOutput_ = true; }
    uint64_t writeToAwait(uint64_t ticket) const override;
    uint64_t lastWriteTicket() const override;
    void outputHeld(std::shared_ptr<CallerSession> session) override;
    // Writes have become durable (from any thread): the sessions that hold output are told on
    // the event loop.
    void writesDurable();

    asio::io_context& io() { return io_; }
    Clock& clock() override { return clock_; }
    const BoardConfig& config() const override { return config_; }
    AccountStore& accounts() { return accounts_; }
    LoginDesk& desk() override { return desk_; }
    // Board text encoded once for all the callers it is shown to.
    EncodedTextCache& encodings() override { return encodings_; }
    // Where every transport logs connects, refusals and hang-ups before a logon.
    CallLog& callLog() override { return callLog_; }

private:
    void refuse(Connection& connection, const char* text, const std::string& why);
    int freeChannel() const;
    int loginLineLimit() const;
    int callersNotLoggedOn() const;
    CallerSession* lineToTake(const std::string& newcomer);
    void takeLine(CallerSession& session);
    bool anySession() const;
    void runHostTimers();
    void finishStopWhenEmpty();
    void finishStop();
    void releaseHeldOutput();
    void stopIfRequested();

    asio::io_context& io_;
    Clock& clock_;
    const BoardConfig& config_;
    AccountStore& accounts_;
    HostEnvironment& environment_;
    CallLog callLog_;
    LoginDesk desk_;
    EncodedTextCache encodings_;
    ConnectionCounter connections_;
    LineQueue lineQueue_;                      // addresses calling for a line to log in on
    std::unique_ptr<Clock::Alarm> hostAlarm_;  // the host core's earliest timer
    Clock::TimePoint hostDeadline_;
    std::unique_ptr<Clock::Alarm> stopAlarm_;  // the end of a stop whose callers do not go
    PasswordWorkers workers_;
    std::vector<std::function<void()>> listenerClosers_;
    std::vector<std::shared_ptr<CallerSession>> lines_;    // by channel; null while free
    std::vector<std::shared_ptr<CallerSession>> leaving_;  // gave up their line, still closing
    bool holdOutput_ = false;                              // see holdOutputUntilDurable
    std::vector<std::weak_ptr<CallerSession>> holding_;    // sessions that hold output back
    std::atomic<bool> releasePosted_{false};               // a release waits on the event loop
    bool stopping_ = false;
    bool stopped_ = false;
    std::atomic<const char*> stopRequested_{nullptr};  // why, once a stop is asked for
    std::unique_ptr<StopSignals> stopSignals_;         // last: its thread ends before the rest goes
};

}  // namespace server
