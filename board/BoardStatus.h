// The board's status as the web port's board page shows it (the body of /api/board): the
// switchboard's logged-on callers, the modules' public status, the best of the week and the
// month, and a hub's linked boards, made at most once a second however many pages ask.
#pragma once

#include "board/loop/Clock.h"
#include "board/web/BoardStatusJson.h"

#include <functional>
#include <string>
#include <vector>

namespace server {

class Switchboard;

class BoardStatus {
public:
    static constexpr auto FRESH_FOR = std::chrono::seconds(1);
    static constexpr int REFRESH_SECONDS = 3;  // how often the board page asks again

    explicit BoardStatus(Switchboard& board) : board_(board) {}

    std::string json();

    // Where the linked boards come from, when the board is a hub.
    using Network = std::function<std::vector<LinkedBoardView>()>;
    void showNetwork(Network network) { network_ = std::move(network); }

private:
    Switchboard& board_;
    Network network_;
    std::string made_;  // the last JSON made, empty before the first
    Clock::TimePoint madeAt_;
};

}  // namespace server
