// The board's status as the web port's board page shows it (the body of /api/board): the
// switchboard's logged-on callers, the modules' public status and the best of the week and the
// month, made at most once a second however many pages ask.
#pragma once

#include "board/loop/Clock.h"

#include <string>

namespace server {

class Switchboard;

class BoardStatus {
public:
    static constexpr auto FRESH_FOR = std::chrono::seconds(1);
    static constexpr int REFRESH_SECONDS = 3;  // how often the board page asks again

    explicit BoardStatus(Switchboard& board) : board_(board) {}

    std::string json();

private:
    Switchboard& board_;
    std::string made_;  // the last JSON made, empty before the first
    Clock::TimePoint madeAt_;
};

}  // namespace server
