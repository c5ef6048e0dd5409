// The board page's JSON, read back with a JSON reader: callers with their places, the rooms and
// best lists by game, CP437 texts as UTF-8, and no user-ID at all when they are to be hidden.
#include <gtest/gtest.h>

#include <boost/property_tree/json_parser.hpp>
#include <boost/property_tree/ptree.hpp>

#include <sstream>

#include "board/web/BoardStatusJson.h"

namespace {

using boost::property_tree::ptree;

// Feeds a small made-up board view to boardStatusJson() and reads the result back through a JSON
// parser, so that the tests compare values and not spelling. sampleView() builds a fresh view for
// each test, which may alter it first; parsed() makes the tree, and column() picks one key out of
// a list. Where user-IDs are hidden the raw text is searched as well, since an ID could stand
// anywhere in it.
server::BoardView sampleView() {
    server::BoardView view;
    view.boardName = "Caf\x82 Quiz";  // CP437 e-acute
    view.moduleNames = {"Quizmoot"};
    // The first number picks the entry in `places`, so 2 leads bob to "room 3". The last is an
    // index into moduleNames, or -1 for a caller at the board menu.
    view.callers = {{0, "alice", -1}, {2, "bob", 0}, {5, "carol", 0}};
    view.status.places.assign(8, "");
    view.status.places[2] = "room 3";  // carol's module said nothing: its name stands instead
    // The leading 0 is the game, an index into moduleNames. The room numbers jump from 0 to 3, so
    // that a list position written in place of the number would show. \x94 is o-umlaut in CP437.
    view.status.rooms = {{0, 0, "General", 40, true}, {0, 3, "Hist\x94ry", 0, false}};
    view.status.best = {{0, "bob", 321}, {0, "alice", 17}};
    view.week = {{"carol", 40}, {"bob", 12}};
    view.month = {{"bob", 90}};
    return view;
}

// read_json throws on malformed input, so each use also checks that the JSON is valid.
ptree parsed(const std::string& json) {
    std::istringstream in(json);
    ptree tree;
    boost::property_tree::read_json(in, tree);
    return tree;
}

// A property tree keeps values as text, so 40 compares as "40" and true as "true". An entry
// without the key gives "-" and keeps its place in the list.
std::vector<std::string> column(const ptree& list, const char* key) {
    std::vector<std::string> values;
    for (const auto& [unused, entry] : list) values.push_back(entry.get<std::string>(key, "-"));
    return values;
}

TEST(StatusJson, CallersRoomsBestList) {
    const std::string json = server::boardStatusJson(sampleView());
    const ptree tree = parsed(json);
    EXPECT_EQ(tree.get<std::string>("board"), "Caf\xc3\xa9 Quiz");
    EXPECT_EQ(tree.get<int>("refreshSeconds"), 3);

    const ptree& callers = tree.get_child("callers");
    EXPECT_EQ(column(callers, "userId"), (std::vector<std::string>{"alice", "bob", "carol"}));
    // Three cases: alice is in no module, bob has a place of his own, and carol's empty place
    // falls back to the module's name.
    EXPECT_EQ(column(callers, "place"),
              (std::vector<std::string>{"board menu", "room 3", "Quizmoot"}));

    const ptree& games = tree.get_child("games");
    // An ASSERT, because front() below needs an entry to be there.
    ASSERT_EQ(games.size(), 1u);
    const ptree& game = games.front().second;
    EXPECT_EQ(game.get<std::string>("name"), "Quizmoot");
    const ptree& rooms = game.get_child("rooms");
    EXPECT_EQ(column(rooms, "number"), (std::vector<std::string>{"0", "3"}));
    EXPECT_EQ(column(rooms, "name"), (std::vector<std::string>{"General", "Hist\xc3\xb6ry"}));
    EXPECT_EQ(column(rooms, "questions"), (std::vector<std::string>{"40", "0"}));
    EXPECT_EQ(column(rooms, "open"), (std::vector<std::string>{"true", "false"}));
    const ptree& best = game.get_child("best");
    // The view holds no ranks; they follow from the position in the list, counted from 1.
    EXPECT_EQ(column(best, "rank"), (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(column(best, "userId"), (std::vector<std::string>{"bob", "alice"}));
    EXPECT_EQ(column(best, "total"), (std::vector<std::string>{"321", "17"}));

    EXPECT_EQ(column(tree.get_child("week"), "userId"), (std::vector<std::string>{"carol", "bob"}));
    EXPECT_EQ(column(tree.get_child("week"), "points"), (std::vector<std::string>{"40", "12"}));
    EXPECT_EQ(column(tree.get_child("week"), "rank"), (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(column(tree.get_child("month"), "userId"), (std::vector<std::string>{"bob"}));
}

// A hub's linked boards with their callers on; a board that is no hub lists none.
TEST(StatusJson, LinkedBoards) {
    server::BoardView view = sampleView();
    // get_child throws when the key is missing, so the empty list must still be written.
    EXPECT_EQ(parsed(server::boardStatusJson(view)).get_child("network").size(), 0u);
    view.network = {{"Dreamland", 3}, {"Elsewhere", 0}};
    // A copy, not a reference: the parsed tree is a temporary and is gone after this statement.
    const ptree network = parsed(server::boardStatusJson(view)).get_child("network");
    EXPECT_EQ(column(network, "name"), (std::vector<std::string>{"Dreamland", "Elsewhere"}));
    EXPECT_EQ(column(network, "callers"), (std::vector<std::string>{"3", "0"}));
}

// The credits of fetched questions, with the rooms that hold them; none on a board without.
TEST(StatusJson, Credits) {
    server::BoardView view = sampleView();
    EXPECT_EQ(parsed(server::boardStatusJson(view)).get_child("credits").size(), 0u);
    view.credits = {{"Questions from the Open Trivia Database (opentdb.com), CC BY-SA 4.0",
                     "https://opentdb.com/",
                     "https://creativecommons.org/licenses/by-sa/4.0/",
                     {5, 7}}};
    const ptree credits = parsed(server::boardStatusJson(view)).get_child("credits");
    EXPECT_EQ(column(credits, "text"),
              (std::vector<std::string>{
                  "Questions from the Open Trivia Database (opentdb.com), CC BY-SA 4.0"}));
    EXPECT_EQ(column(credits, "address"), (std::vector<std::string>{"https://opentdb.com/"}));
    // The rooms are plain numbers, not objects, and an empty key makes get() read the entry's own
    // value.
    EXPECT_EQ(column(credits.front().second.get_child("rooms"), ""),
              (std::vector<std::string>{"5", "7"}));
}

TEST(StatusJson, HiddenUserIdsNowhere) {
    server::BoardView view = sampleView();
    view.hideUserIds = true;
    const std::string json = server::boardStatusJson(view);
    // "userId" is searched for too, so the key itself must be left out and not just its value.
    for (const char* name : {"alice", "bob", "carol", "userId"})
        EXPECT_EQ(json.find(name), std::string::npos) << name << " in " << json;
    const ptree tree = parsed(json);
    EXPECT_EQ(column(tree.get_child("callers"), "place"),
              (std::vector<std::string>{"board menu", "room 3", "Quizmoot"}));
    // Hiding the IDs must not drop or reorder the entries they belonged to.
    EXPECT_EQ(column(tree.get_child("games").front().second.get_child("best"), "total"),
              (std::vector<std::string>{"321", "17"}));
    EXPECT_EQ(column(tree.get_child("week"), "points"), (std::vector<std::string>{"40", "12"}));
}

// Texts with quotes and controls stay valid JSON.
TEST(StatusJson, QuotesControlsValid) {
    server::BoardView view = sampleView();
    // JSON wants the quote, the backslash and the control byte 1b escaped; the reader undoes that,
    // so the same text must come back.
    view.boardName = "The \"Big\" \\ Board\x1b[31m";
    const ptree tree = parsed(server::boardStatusJson(view));
    EXPECT_EQ(tree.get<std::string>("board"), "The \"Big\" \\ Board\x1b[31m");
}

}  // namespace
