// A caller's session: the dialogue phases, module dispatch, output with its bound, and timers.
#include "board/session/CallerSession.h"

#include "board/CallerTexts.h"
#include "board/loop/EventLog.h"
#include "platform/host/HostCore.h"

#include <algorithm>
#include <utility>

namespace server {
namespace {

constexpr auto LAST_MINUTE = std::chrono::minutes(1);

// A caller's charset before the terminal type or the caller says otherwise: UTF-8 where the
// transport knows its terminals to use it, else the board's setting.
Charset initialCharset(const BoardConfig& config, const Connection& connection) {
    Charset charset = Charset::Utf8;
    if (!connection.terminal().utf8) parseCharsetName(config.defaultCharset, charset);
    return charset;
}

}  // namespace

CallerSession::CallerSession(SessionHome& home, std::shared_ptr<Connection> connection, int channel,
                             std::optional<DirectCall> direct)
    : home_(home),
      clock_(home.clock()),
      connection_(std::move(connection)),
      channel_(channel),
      terminal_(*this, initialCharset(home.config(), *connection_), &home.encodings()),
      login_(*this, home.desk()),
      menu_(*this),
      pace_(home.config().inputLinesPerSecond, home.config().inputLineBurst),
      connectedAt_(clock_.now()),
      lastInput_(connectedAt_),
      direct_(std::move(direct)) {}

CallerSession::~CallerSession() = default;

void CallerSession::start() {
    terminal_.setTerminal(connection_->terminal());
    watchIdle();
    if (direct_) {
        beginDirectCall();
    } else {
        watchLogin();
    }
    connection_->start(*this);
}

// A door caller whom the connection has vouched for since it was seated (a linked board's
// door link over SSH): from here a direct call like a door caller of the door socket.
void CallerSession::becomeDirectCall(const TransportLogin& login) {
    loginAlarm_.reset();
    direct_ =
        DirectCall{login.userId,   login.keys,  0, login.utf8 ? Charset::Utf8 : Charset::Cp437,
                   login.timeLeft, login.origin};
    beginDirectCall();
}

// A direct call is logged on as it is seated, so that its user-ID counts as online at once.
void CallerSession::beginDirectCall() {
    terminal_.chooseCharset(direct_->charset);
    logOn(direct_->userId, direct_->keys, " (" + direct_->origin + ")");
    watchTimeLeft();
}

void CallerSession::connectionReady() {
    if (closing_ || phase_ != Phase::Waiting) return;
    if (const TransportLogin login = connection_->transportLogin();
        login.kind == TransportLogin::Kind::Door) {
        becomeDirectCall(login);
    } else if (login.kind == TransportLogin::Kind::DoorLink) {
        close(callerText(CallerText::HubNoDoorLinks),
              "a door link where none is served");  // no link connection took it
        return;
    }
    if (direct_) {
        terminal_.openInput();
        enterModule(direct_->module);
        return;
    }
    phase_ = Phase::Login;
    login_.begin(home_.config().boardName, connection_->transportLogin());
    terminal_.openInput();
}

void CallerSession::connectionInput(std::string_view bytes) {
    if (closing_) {
        connection_->inputTaken(bytes.size());
        return;
    }
    if (!bytes.empty()) lastInput_ = clock_.now();
    terminal_.receive(bytes);
}

// A caller who sends lines faster than the pace waits for each, with what was typed after it;
// the connection reads no more of it meanwhile, so only this caller is slowed.
bool CallerSession::terminalLineAllowed() {
    if (closing_ || pace_.take(clock_.now())) return true;
    paceAlarm_ = clock_.at(pace_.nextAt(), [this] { terminal_.resumeInput(); });
    return false;
}

void CallerSession::terminalTaken(std::size_t bytes) {
    connection_->inputTaken(bytes);
}

void CallerSession::connectionChanged() {
    terminal_.setTerminal(connection_->terminal());
}

void CallerSession::terminalLine(std::string line) {
    if (closing_) return;
    switch (phase_) {
    case Phase::Waiting:
        break;
    case Phase::Login:
        login_.line(std::move(line));
        break;
    case Phase::Menu:
        menu_.line(std::move(line));
        break;
    case Phase::Module:
        moduleLine(line);
        break;
    }
}

void CallerSession::show(std::string_view cp437) {
    if (closing_) return;
    terminal_.show(cp437);
}

void CallerSession::deliver(std::string_view cp437) {
    if (closing_ || cp437.empty()) return;
    const char last = cp437.back();
    mayGather_ = !inHost_ && (last == '\r' || last == '\n');
    terminal_.show(cp437);
    mayGather_ = false;
}

// The terminal's own bytes (echo, a partly typed line cleared and redrawn) answer the caller.
void CallerSession::terminalWire(std::string bytes) {
    send(shareBytes(std::move(bytes)), true);
}

void CallerSession::terminalShared(const SharedBytes& bytes) {
    send(bytes, !mayGather_);
}

// Output goes to the connection as it is made, unless it follows a write that is not durable
// yet: then it waits, with everything after it; a caller that does not read it is cut off
// before it costs the board memory. What answers the caller leaves at once (Connection::hurry).
void CallerSession::send(const SharedBytes& bytes, bool answer) {
    if (ended_) return;
    if (holdTicket_ != 0) {
        held_.emplace_back(holdTicket_, bytes);
        heldBytes_ += bytes->size();
    } else {
        connection_->send(bytes);
        if (answer) connection_->hurry();
    }
    const size_t limit = home_.config().maxPendingOutputBytes;
    if (heldBytes_ > limit || connection_->backlogOver(limit - heldBytes_)) {
        closing_ = true;
        connection_->abort("output backlog over " + std::to_string(limit) + " bytes");
    }
}

void CallerSession::holdOutputUntil(uint64_t ticket) {
    ticket = home_.writeToAwait(ticket);
    if (ticket == 0 || closing_ || ended_) return;
    if (holdTicket_ == 0) home_.outputHeld(shared_from_this());
    holdTicket_ = std::max(holdTicket_, ticket);
}

void CallerSession::holdOutputForWrites() {
    holdOutputUntil(home_.lastWriteTicket());
}

// What waited for the disk has waited long enough: it leaves at once, not gathered further.
bool CallerSession::releaseOutput(uint64_t durable) {
    if (ended_) return false;
    bool sent = false;
    for (; !held_.empty() && held_.front().first <= durable; held_.pop_front()) {
        heldBytes_ -= held_.front().second->size();
        connection_->send(held_.front().second);
        sent = true;
    }
    if (sent) connection_->hurry();
    if (holdTicket_ > durable) return true;
    holdTicket_ = 0;
    if (heldClose_) connection_->close(nullptr, *std::exchange(heldClose_, std::nullopt));
    return false;
}

void CallerSession::loggedOn(const std::string& userId, const std::vector<std::string>& keys) {
    phase_ = Phase::Menu;
    loginAlarm_.reset();
    logOn(userId, keys, "");
    if (!closing_) menu_.show();
}

void CallerSession::logOn(const std::string& userId, const std::vector<std::string>& keys,
                          const std::string& note) {
    loggedOn_ = true;
    userId_ = userId;
    logEvent("logon channel " + std::to_string(channel_) + " user " + logSafe(userId) + " from " +
             address() + note);
    host::logon(channel_, userId, keys);
}

std::vector<std::string> CallerSession::moduleNames() const {
    std::vector<std::string> names;
    for (int module = 0; module < host::moduleCount(); ++module) {
        names.emplace_back(host::moduleName(module));
    }
    return names;
}

void CallerSession::enterModule(int module) {
    logEvent("enter module " + std::string(host::moduleName(module)) + " channel " +
             std::to_string(channel_));
    phase_ = Phase::Module;
    inHost_ = true;
    const bool stays = host::enterModule(channel_, module);
    inHost_ = false;
    if (!stays) backToMenu();
}

void CallerSession::moduleLine(const std::string& line) {
    inHost_ = true;
    const bool stays = host::inputLine(channel_, line);
    inHost_ = false;
    if (!stays) backToMenu();
}

void CallerSession::backToMenu() {
    logEvent("leave module channel " + std::to_string(channel_));
    if (direct_) {
        close(callerText(CallerText::LeftTheGame),
              "left the game");  // a direct call has no board menu to go back to
        return;
    }
    phase_ = Phase::Menu;
    if (!closing_) menu_.show();
}

// Idle logoff: the alarm rings at the limit after the last typed byte, as it stands then.
void CallerSession::watchIdle() {
    const auto limit = std::chrono::minutes(home_.config().idleMinutes);
    if (limit.count() <= 0) return;
    idleAlarm_ = clock_.at(lastInput_ + limit, [this, limit] {
        if (closing_) return;
        if (clock_.now() - lastInput_ >= limit) {
            close(callerText(CallerText::IdleTooLong), "idle");
            return;
        }
        watchIdle();
    });
}

// A caller who has not logged on within loginSeconds of connecting is let go, so idle login
// prompts cannot hold the board's channels for the whole idle time.
void CallerSession::watchLogin() {
    loginAlarm_ = clock_.after(std::chrono::seconds(home_.config().loginSeconds), [this] {
        if (closing_ || loggedOn_) return;
        close(callerText(CallerText::LoginTimeUp), "login time up");
    });
}

// A direct call's own time: a notice when its last minute begins (at once when less than a
// minute was left to begin with), then the caller goes back to where the call came from.
void CallerSession::watchTimeLeft() {
    if (direct_->timeLeft.count() <= 0) return;
    const Clock::TimePoint begun = clock_.now();  // the call is logged on now
    const Clock::TimePoint end = begun + direct_->timeLeft;
    timeNoticeAlarm_ = clock_.at(std::max(begun, end - LAST_MINUTE), [this] {
        if (!closing_) show(callerText(CallerText::TimeNearlyUp));
    });
    timeUpAlarm_ = clock_.at(end, [this] { close(callerText(CallerText::TimeUp), "time up"); });
}

// A goodbye held behind output that awaits a write goes with it, and the hang-up after it.
void CallerSession::close(std::string_view goodbye, const std::string& reason) {
    if (closing_ || ended_) return;
    terminal_.show(goodbye);
    closing_ = true;
    if (holdTicket_ != 0)
        heldClose_ = reason;
    else
        connection_->close(nullptr, reason);
    closeAlarm_ = clock_.after(CLOSE_GRACE, [this, reason] { connection_->abort(reason); });
}

void CallerSession::connectionEnded(const std::string& reason) {
    ended_ = true;
    closing_ = true;
    held_.clear();
    heldBytes_ = 0;
    endReason_ = reason;
    idleAlarm_.reset();
    loginAlarm_.reset();
    closeAlarm_.reset();
    paceAlarm_.reset();
    timeNoticeAlarm_.reset();
    timeUpAlarm_.reset();
    if (!login_.working()) release();
}

void CallerSession::workDone() {
    if (ended_) release();
}

void CallerSession::release() {
    auto keepAlive = shared_from_this();
    home_.sessionEnded(*this, endReason_.empty() ? "closed" : endReason_);
}

}  // namespace server
