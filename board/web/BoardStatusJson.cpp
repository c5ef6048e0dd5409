// Writing the board page's JSON with toml++'s JSON formatter (the same library reads the
// configuration), so no JSON is written by hand.
#include "board/web/BoardStatusJson.h"

#include "board/session/Charset.h"

#include <toml++/toml.h>

#include <sstream>

namespace server {
namespace {

// Every CP437 byte is one character, but its UTF-8 form may take several bytes, so the result can
// be longer than the input. The loop variable is unsigned so that bytes from 0x80 up reach the
// lookup as 128..255, not as negative values.
std::string utf8Of(const std::string& cp437) {
    std::string out;
    for (unsigned char byte : cp437) appendUtf8(out, cp437ToUnicode(byte));
    return out;
}

// Where a caller is: the board menu, the place its module reports, or else the module's name.
std::string placeOf(const CallerOnLine& caller, const BoardView& view) {
    // This test must come before the cast below: -1 as a size_t would be a huge index, and the
    // caller would be shown in "a game".
    if (caller.module < 0) return "board menu";
    const size_t channel = static_cast<size_t>(caller.channel);
    // Places are indexed by channel, not by module. A channel past the end, or a negative one made
    // huge by the cast, fails the bounds check and falls through to the module's name.
    if (channel < view.status.places.size() && !view.status.places[channel].empty())
        return utf8Of(view.status.places[channel]);
    const size_t module = static_cast<size_t>(caller.module);
    return module < view.moduleNames.size() ? utf8Of(view.moduleNames[module]) : "a game";
}

toml::array callersOf(const BoardView& view) {
    toml::array callers;
    for (const CallerOnLine& caller : view.callers) {
        toml::table entry{{"place", placeOf(caller, view)}};
        // With user-IDs hidden the key is left out altogether, not sent empty; the entry itself
        // stays, so the number of callers still shows.
        if (!view.hideUserIds) entry.insert("userId", caller.userId);
        callers.push_back(std::move(entry));
    }
    return callers;
}

// Picks one module's rooms and best players out of lists that mix all modules. `module` must be a
// valid index into moduleNames, since the name is looked up without a check; boardStatusJson
// passes only such indexes.
toml::table gameOf(int module, const BoardView& view) {
    toml::array rooms;
    for (const host::PublicRoom& room : view.status.rooms) {
        if (room.module != module) continue;
        rooms.push_back(toml::table{{"number", room.room},
                                    {"name", utf8Of(room.name)},
                                    {"questions", room.questions},
                                    {"open", room.open}});
    }
    toml::array best;
    for (const host::PublicBest& player : view.status.best) {
        if (player.module != module) continue;
        // The rank counts the entries already kept for this module, so the order of status.best
        // decides it: with players of modules 0, 1, 0, the third gets rank 2 in module 0's list.
        toml::table entry{{"rank", static_cast<int64_t>(best.size() + 1)}, {"total", player.total}};
        if (!view.hideUserIds) entry.insert("userId", utf8Of(player.userId));
        best.push_back(std::move(entry));
    }
    return toml::table{{"name", utf8Of(view.moduleNames[static_cast<size_t>(module)])},
                       {"rooms", std::move(rooms)},
                       {"best", std::move(best)}};
}

// Ranks follow the order given, with no sorting here, and ties are not shared: two leaders with 50
// points each get ranks 1 and 2.
toml::array leadersOf(const std::vector<PeriodLeader>& leaders, bool hideUserIds) {
    toml::array list;
    for (const PeriodLeader& leader : leaders) {
        toml::table entry{{"rank", static_cast<int64_t>(list.size() + 1)},
                          {"points", static_cast<int64_t>(leader.points)}};
        if (!hideUserIds) entry.insert("userId", utf8Of(leader.userId));
        list.push_back(std::move(entry));
    }
    return list;
}

toml::array networkOf(const BoardView& view) {
    toml::array boards;
    for (const LinkedBoardView& board : view.network)
        boards.push_back(toml::table{{"name", utf8Of(board.name)}, {"callers", board.callers}});
    return boards;
}

toml::array creditsOf(const BoardView& view) {
    toml::array credits;
    for (const RoomCredit& credit : view.credits) {
        toml::array rooms;
        for (int room : credit.rooms) rooms.push_back(room);
        // The credit texts are UTF-8 already; passing them through utf8Of would turn each byte of
        // a multi-byte character into a character of its own.
        credits.push_back(toml::table{{"text", credit.text},
                                      {"address", credit.address},
                                      {"licence", credit.licenceUrl},
                                      {"rooms", std::move(rooms)}});
    }
    return credits;
}

}  // namespace

std::string boardStatusJson(const BoardView& view) {
    toml::array games;
    for (size_t module = 0; module < view.moduleNames.size(); ++module)
        games.push_back(gameOf(static_cast<int>(module), view));
    // A toml::table keeps its keys sorted, so the JSON's key order is not the order written here.
    // Empty lists stay in as empty arrays.
    const toml::table document{{"board", utf8Of(view.boardName)},
                               {"refreshSeconds", view.refreshSeconds},
                               {"callers", callersOf(view)},
                               {"games", std::move(games)},
                               {"week", leadersOf(view.week, view.hideUserIds)},
                               {"month", leadersOf(view.month, view.hideUserIds)},
                               {"network", networkOf(view)},
                               {"credits", creditsOf(view)}};
    std::ostringstream text;
    text << toml::json_formatter{document};
    return text.str();
}

}  // namespace server
