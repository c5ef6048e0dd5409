// The caller's script and its reading of the talk markers.
#include "bench/board/LoadCaller.h"

#include <algorithm>

namespace load {
namespace {

struct Step {
    Caller::Phase phase;
    const char* prompt;  // on the screen when the step's answer is due
    Caller::Phase next;
};

const Step SCRIPT[] = {
    {Caller::Phase::UserId, "User-ID (or NEW): ", Caller::Phase::Password},
    {Caller::Phase::Password, "Password: ", Caller::Phase::BoardMenu},
    {Caller::Phase::BoardMenu, "Your choice: ", Caller::Phase::GameMenu},
    {Caller::Phase::GameMenu, "your choice: ", Caller::Phase::Joining},
    {Caller::Phase::Joining, "You are in room", Caller::Phase::Seated},
};

constexpr size_t OWN_LINES_KEPT = 8;
constexpr std::string_view AWARD_TEXT = "Right!  You win ";  // message 71, to the winner alone
constexpr size_t MAX_MARKER = 24;                            // "~L" and a sequence number and "~"

}  // namespace

Caller::Caller(CallerHome& home, const LinkKind& link, Credentials credentials, int room, int group)
    : home_(home),
      linkKind_(link),
      credentials_(std::move(credentials)),
      room_(room),
      group_(group) {}

void Caller::start(const asio::ip::tcp::endpoint& board, const asio::ip::address& source) {
    phase_ = Phase::Connecting;
    link_ = linkKind_.make(home_.io(), *this, credentials_, room_);
    link_->open(board, source);
}

void Caller::say(long sequence) {
    if (phase_ != Phase::Seated) return;
    if (ownSequences_.size() == OWN_LINES_KEPT) ownSequences_.erase(ownSequences_.begin());
    ownSequences_.push_back(sequence);
    const char* words = sequence % 4 == 0 ? "paris ~L" : "hello room ~L";
    link_->write(words + std::to_string(sequence) + "~\r\n");
}

void Caller::answer(const std::string& word) {
    if (phase_ != Phase::Seated) return;
    answeredAt_ = std::chrono::steady_clock::now();
    answered_ = true;
    link_->write(word + "\r\n");
}

void Caller::hangUp() {
    if (link_) link_->close();
}

void Caller::linkOpen(Arrival arrival) {
    switch (arrival) {
    case Arrival::AtLogin:
        phase_ = Phase::UserId;
        break;
    case Arrival::AtBoardMenu:
        phase_ = Phase::BoardMenu;
        break;
    case Arrival::AtGameMenu:
        phase_ = Phase::GameMenu;
        break;
    case Arrival::InRoom:
        phase_ = Phase::Seated;
        home_.callerSeated(*this);
        break;
    }
}

void Caller::linkFailed() {
    const bool wasSeated = phase_ == Phase::Seated;
    phase_ = Phase::Failed;
    home_.callerFailed(*this, wasSeated);
}

void Caller::linkBytes(std::string_view bytes) {
    if (phase_ == Phase::Seated) {
        scanMarkers(bytes);
        scanAward(bytes);
        return;
    }
    screen_.add(bytes);
    advanceScript();
}

// Answers each prompt of the script as it appears; once seated, what followed the last prompt
// is read for markers.
void Caller::advanceScript() {
    for (bool moved = true; moved && phase_ != Phase::Seated;) {
        moved = false;
        for (const Step& step : SCRIPT) {
            if (phase_ != step.phase) continue;
            if (!screen_.take(step.prompt)) break;
            phase_ = step.next;
            moved = true;
            if (step.phase == Phase::UserId) link_->write(credentials_.userId + "\r\n");
            if (step.phase == Phase::Password) link_->write(credentials_.password + "\r\n");
            if (step.phase == Phase::BoardMenu) link_->write("1\r\n");
            if (step.phase == Phase::GameMenu) link_->write(std::to_string(room_) + "\r\n");
            break;
        }
    }
    if (phase_ == Phase::Seated) {
        const std::string rest = screen_.pending();
        screen_ = {};
        home_.callerSeated(*this);
        scanMarkers(rest);
    }
}

bool Caller::ownLine(long sequence) const {
    return std::find(ownSequences_.begin(), ownSequences_.end(), sequence) != ownSequences_.end();
}

// Finds every complete "~L<digits>~" in what has come; a marker cut by the end of a read is
// kept for the next.
void Caller::scanMarkers(std::string_view bytes) {
    std::string joined;
    if (!markerTail_.empty()) {
        joined = markerTail_ + std::string(bytes);
        markerTail_.clear();
        bytes = joined;
    }
    size_t from = 0;
    for (;;) {
        const size_t at = bytes.find("~L", from);
        if (at == std::string_view::npos) {
            if (!bytes.empty() && bytes.back() == '~') markerTail_ = "~";
            return;
        }
        size_t end = at + 2;
        long sequence = 0;
        while (end < bytes.size() && bytes[end] >= '0' && bytes[end] <= '9' &&
               end - at < MAX_MARKER) {
            sequence = sequence * 10 + (bytes[end] - '0');
            ++end;
        }
        if (end == bytes.size()) {
            markerTail_ = std::string(bytes.substr(at));
            return;
        }
        if (bytes[end] == '~' && end > at + 2 && !ownLine(sequence))
            home_.lineArrived(sequence, group_);
        from = end;
    }
}

// An award told since the last answer is timed from that answer; later ones (an answer said
// again before the first was awarded) are not.
void Caller::scanAward(std::string_view bytes) {
    const std::string joined = awardTail_ + std::string(bytes);
    awardTail_ = joined.substr(joined.size() - std::min(joined.size(), AWARD_TEXT.size() - 1));
    if (!answered_ || joined.find(AWARD_TEXT) == std::string::npos) return;
    answered_ = false;
    awardTail_.clear();
    home_.awardArrived(std::chrono::duration_cast<std::chrono::microseconds>(
                           std::chrono::steady_clock::now() - answeredAt_)
                           .count());
}

}  // namespace load
