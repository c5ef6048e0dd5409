// The board page's facts as JSON (/api/board): the board's name, the callers on line and where
// each is, each game's rooms and best list, the best of this week and this month, the boards
// linked to it as a hub with their callers on, and the credit for fetched questions. Never an
// answer, a key or a caller's address.
#pragma once

#include "platform/host/HostCore.h"

#include <string>
#include <vector>

namespace server {

struct CallerOnLine {
    int channel;
    std::string userId;
    int module;  // the module the caller is in, -1 at the board menu
};

// One of the best players of a period (this week, this month) by the points won in it.
struct PeriodLeader {
    std::string userId;
    long points;
};

// A board linked to this one as a hub, and how many of its callers are on.
struct LinkedBoardView {
    std::string name;
    int callers = 0;
};

// The credit a licence asks for the questions of some rooms (UTF-8 texts).
struct RoomCredit {
    std::string text;     // "Questions from the Open Trivia Database (opentdb.com), CC BY-SA 4.0"
    std::string address;  // the source's address, https://...
    std::string licenceUrl;  // the licence's text, https://...
    std::vector<int> rooms;  // the quiz's rooms that hold such questions, ascending
};

struct BoardView {
    std::string boardName;
    bool hideUserIds = false;  // callers and best players without their user-IDs
    int refreshSeconds = 3;    // how often the page asks again
    std::vector<CallerOnLine> callers;
    std::vector<std::string> moduleNames;  // by module number
    host::PublicStatus status;             // what the modules report
    std::vector<PeriodLeader> week;        // the best of this week, best first
    std::vector<PeriodLeader> month;       // the best of this month, best first
    std::vector<LinkedBoardView> network;  // the linked boards, by name; empty: no hub
    std::vector<RoomCredit> credits;       // the credits of fetched questions
};

// The JSON text of the view. Texts from the board and the modules (CP437) become UTF-8.
std::string boardStatusJson(const BoardView& view);

}  // namespace server
