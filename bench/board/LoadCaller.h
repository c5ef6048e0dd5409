// One bbsload caller: a small script from the user-ID prompt to a seat in a room, read from the
// caller's screen text (skipped when the link seats the caller itself, as IRC's does), then the
// talk markers "~L<sequence>~" of the lines it receives, each reported once with its sequence
// number. The caller's own lines (echoed as typed) are not.
#pragma once

#include "bench/board/LoadLinks.h"
#include "tests/support/ScreenText.h"

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace load {

class Caller;

// What a caller needs of the generator thread it lives on.
class CallerHome {
public:
    virtual ~CallerHome() = default;
    virtual asio::io_context& io() = 0;
    virtual void callerSeated(Caller& caller) = 0;
    // `wasSeated`: the board hung up on a seated caller.
    virtual void callerFailed(Caller& caller, bool wasSeated) = 0;
    // Talk line `sequence` reached a caller of `group` (0: the main callers, 1: the telnet group).
    virtual void lineArrived(long sequence, int group) = 0;
    // The board told the caller of its award, `microseconds` after the caller answered.
    virtual void awardArrived(int64_t microseconds) = 0;
};

class Caller : private LinkOwner {
public:
    enum class Phase : uint8_t {
        Idle,
        Connecting,
        UserId,
        Password,
        BoardMenu,
        GameMenu,
        Joining,
        Seated,
        Failed
    };

    Caller(CallerHome& home, const LinkKind& link, Credentials credentials, int room,
           int group = 0);

    // Calls the board from `source`.
    void start(const asio::ip::tcp::endpoint& board, const asio::ip::address& source);
    // Says talk line `sequence` in the room (every fourth one a guess at the answer).
    void say(long sequence);
    // Says `word`, the answer to the room's question; the award it wins is timed from here.
    void answer(const std::string& word);
    void hangUp();
    Phase phase() const { return phase_; }

private:
    void linkOpen(Arrival arrival) override;
    void linkBytes(std::string_view screen) override;
    void linkFailed() override;

    void advanceScript();
    void scanMarkers(std::string_view bytes);
    void scanAward(std::string_view bytes);
    bool ownLine(long sequence) const;

    CallerHome& home_;
    const LinkKind& linkKind_;
    Credentials credentials_;
    int room_;
    int group_;  // whose deliveries this caller's are timed with
    std::shared_ptr<Link> link_;
    Phase phase_ = Phase::Idle;
    testsupport::ScreenText screen_;  // until seated: the script reads it
    std::string markerTail_;          // once seated: the start of a marker cut by a read
    std::vector<long> ownSequences_;  // the last lines this caller said
    std::chrono::steady_clock::time_point answeredAt_{};  // the answer not yet awarded
    bool answered_ = false;
    std::string awardTail_;  // the end of the last read, where an award's text may begin
};

}  // namespace load
