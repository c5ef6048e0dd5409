// The body of /api/board as of now: the switchboard's logged-on callers and the modules' public
// status, made at most once a second however many pages ask.
#pragma once

#include "board/loop/Clock.h"

#include <string>

namespace server {

class Switchboard;

class WebBoardStatus {
public:
    static constexpr auto FRESH_FOR = std::chrono::seconds(1);
    static constexpr int REFRESH_SECONDS = 3;  // how often the board page asks again

    explicit WebBoardStatus(Switchboard& board) : board_(board) {}

    std::string json();

private:
    Switchboard& board_;
    std::string made_;  // the last JSON made, empty before the first
    Clock::TimePoint madeAt_;
};

}  // namespace server
