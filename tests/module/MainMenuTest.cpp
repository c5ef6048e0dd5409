// The main menu and game entry: the first input, the menu's command characters, the game list,
// the access checks for a room, joining it and leaving the module.
#include <gtest/gtest.h>

#include "platform/host/BbsHost.h"
#include "tests/module/QuizBoard.h"

namespace quiztest {
namespace {

// Three rooms; room 1 needs the key SCIENCE.
const std::map<int, std::string> THREE_ROOMS = {
    {13, "General"}, {14, "Anything"}, {15, ""}, {16, "Science"}, {17, "Physics"}, {18, "SCIENCE"},
    {19, "Maps"},    {20, "Capitals"}, {21, ""}, {22, ""},        {25, ""}};

std::vector<int> menuNumbers(bool sysop) {
    std::vector<int> menu = {48, 49, 50, 49};  // room 1 is listed as not available without its key
    if (sysop) menu.push_back(51);
    menu.push_back(52);
    return menu;
}

// First input shows the menu with the sysop line for key holders only.
TEST(MainMenu, FirstInputShowsMenu) {
    QuizBoard board(THREE_ROOMS);
    board.host.addQuestions(2, {{"a?", "a"}, {"b?", "b"}});
    board.start();
    board.host.logon(0, "u0");
    board.host.logon(1, "u1", {SYSOP_KEY});
    board.host.enter(0);
    board.host.enter(1);
    const std::vector<Msg> menu = board.got(0);
    EXPECT_EQ(testhost::numbers(menu), menuNumbers(false));
    EXPECT_EQ(only(menu, 49).back(), msg(49, {"2", "Maps", "2", "Capitals"}));
    EXPECT_EQ(only(menu, 50).front(), msg(50, {"1", "Science", "0", "Physics"}));
    EXPECT_EQ(board.numbersGot(1), menuNumbers(true));
    // Still in the menu: the next line is a menu command.
    EXPECT_EQ(board.numbersGot(0), std::vector<int>{});
    EXPECT_EQ(testhost::numbers(board.reply(0, "?")), menuNumbers(false));
}

// Room numbers are checked before joining.
TEST(MainMenu, RoomNumbersChecked) {
    QuizBoard board(THREE_ROOMS);
    board.start();
    board.toMenu(0);
    const struct {
        const char* line;
        std::vector<int> expected;
    } cases[] = {
        {"3", {64, 48, 49, 50, 49, 52}},  // beyond the three rooms
        {"9", {64, 48, 49, 50, 49, 52}},
        {"1", {65, 48, 49, 50, 49, 52}},  // key lacking
    };
    for (const auto& c : cases)
        EXPECT_EQ(testhost::numbers(board.reply(0, c.line)), c.expected) << c.line;
    EXPECT_EQ(board.reply(0, "2"), (std::vector<Msg>{text("You are the only one here right now!\r"),
                                                     msg(76, {"2", "Capitals"})}));
    EXPECT_EQ(board.host.channelMark(0), 62);
    // Now a player: a line is talk, not a menu command.
    EXPECT_EQ(board.numbersGot(0), std::vector<int>{});
    EXPECT_EQ(testhost::numbers(board.reply(0, "3")), std::vector<int>{73});
}

TEST(MainMenu, KeyHoldersEnterRoom) {
    QuizBoard board(THREE_ROOMS);
    board.start();
    board.toRoom(0, 1, {"SCIENCE"});
    board.host.logon(1, "u1", {"SCIENCE"});
    board.host.enter(1);
    EXPECT_EQ(testhost::numbers(board.got(1)), (std::vector<int>{48, 49, 49, 49, 52}));
    EXPECT_EQ(board.reply(1, "1"), (std::vector<Msg>{msg(108, {"u0"}), msg(76, {"1", "Physics"})}));
    EXPECT_EQ(board.got(0), std::vector<Msg>{msg(74, {"u1"})});
}

// Disabled room is listed as not available and refused.
TEST(MainMenu, DisabledRoomRefused) {
    QuizBoard board(THREE_ROOMS);
    board.start();
    board.toMenu(0, {SYSOP_KEY});
    board.host.type(0, "S");
    board.host.type(0, "D");
    board.host.type(0, "2");
    board.host.type(0, "X");  // back to the main menu
    board.host.discard();
    EXPECT_EQ(only(board.reply(0, "?"), 50).back(), msg(50, {"2", "Maps", "0", "Capitals"}));
    EXPECT_EQ(testhost::numbers(board.reply(0, "2")),
              (std::vector<int>{64, 48, 49, 50, 50, 51, 52}));
}

// H, I and R show their text and end with 47 without the menu.
TEST(MainMenu, HIAndREndWith47) {
    QuizBoard board(THREE_ROOMS, 8);
    board.start();
    board.toMenu(0);
    EXPECT_EQ(board.reply(0, "H"), (std::vector<Msg>{msg(105), msg(47)}));
    EXPECT_EQ(board.reply(0, "i"), (std::vector<Msg>{msg(46, {"10", "7", "5", "3"}), msg(47)}));
    EXPECT_EQ(board.reply(0, "R"), (std::vector<Msg>{msg(106), msg(47)}));
    // Several command characters on one line are taken in turn.
    EXPECT_EQ(board.reply(0, "r h"), (std::vector<Msg>{msg(106), msg(47), msg(105), msg(47)}));
    EXPECT_EQ(testhost::numbers(board.reply(0, "Q")), menuNumbers(false));
    EXPECT_EQ(testhost::numbers(board.reply(0, "")), menuNumbers(false));
}

TEST(MainMenu, SysopMenuNeedsKey) {
    QuizBoard board(THREE_ROOMS);
    board.start();
    board.toMenu(0);
    EXPECT_EQ(board.reply(0, "S"), std::vector<Msg>{msg(66)});
    board.toMenu(1, {SYSOP_KEY});
    EXPECT_EQ(testhost::numbers(board.reply(1, "S")).back(), 53);
}

// X leaves the module announced to players only.
TEST(MainMenu, XLeavesToldToPlayers) {
    QuizBoard board(THREE_ROOMS);
    board.start();
    board.toRoom(0, 0);
    board.toRoom(1, 2);
    board.toMenu(2);
    board.toMenu(3);
    EXPECT_FALSE(board.host.type(3, "XH"));  // nothing after X is taken
    EXPECT_EQ(board.got(3), std::vector<Msg>{msg(78)});
    EXPECT_EQ(board.host.moduleOf(3), -1);
    EXPECT_EQ(board.host.channelMark(3), 0);
    for (int channel : {0, 1})
        EXPECT_EQ(board.got(channel), std::vector<Msg>{msg(77, {"u3"})}) << channel;
    EXPECT_TRUE(board.got(2).empty());
    // Coming back starts again at the menu, in no room.
    board.host.enter(3);
    EXPECT_EQ(testhost::numbers(board.got(3)), menuNumbers(false));
    EXPECT_TRUE(board.got(0).empty());
}

// A join does not end the line.
TEST(MainMenu, JoinKeepsTheLine) {
    QuizBoard board(THREE_ROOMS);
    board.start();
    board.toMenu(0);
    EXPECT_EQ(testhost::numbers(board.reply(0, "0 R")), (std::vector<int>{76, 106, 47}));
}

// An unknown sub-state does nothing and keeps the caller.
TEST(InputRoutine, UnknownSubState) {
    QuizBoard board(THREE_ROOMS);
    board.start();
    board.toMenu(0);
    board.toRoom(1, 0);
    userTable[0].subState = 777;  // no handler has this value
    EXPECT_TRUE(board.host.type(0, "X"));
    EXPECT_TRUE(board.got(0).empty());
    EXPECT_TRUE(board.got(1).empty());
    EXPECT_EQ(board.host.moduleOf(0), board.host.moduleNumber());
}

}  // namespace
}  // namespace quiztest
