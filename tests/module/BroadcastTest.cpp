// Broadcast and presence: who receives the texts meant for a room or for all players, and the
// who-is-here and scan texts.
#include <gtest/gtest.h>

#include "platform/host/BbsHost.h"
#include "tests/module/QuizBoard.h"

namespace quiztest {
namespace {

const std::map<int, std::string> LOBBY = {
    {13, "Lobby"}, {14, "The lobby"}, {16, "Den"}, {17, "The den"}};

// Lists the other players of the room in channel order.
TEST(WhoIsHere, OthersInChannelOrder) {
    const struct {
        const char* name;
        std::vector<int> others;  // channels already in room 0 (the caller joins on channel 5)
        std::vector<Msg> expected;
    } cases[] = {
        {"nobody else", {}, {text("You are the only one here right now!\r")}},
        {"one other", {3}, {msg(108, {"u3"})}},
        {"two others around the caller", {7, 3}, {text("u3 "), msg(109, {"u7"})}},
        {"three others", {7, 1, 3}, {text("u1, u3 "), msg(109, {"u7"})}},
    };
    for (const auto& c : cases) {
        QuizBoard board(LOBBY);
        board.start();
        for (int channel : c.others) board.toRoom(channel, 0);
        board.toRoom(2, 1);  // a player of another room
        board.toMenu(4);     // a caller in the main menu
        board.host.logon(5, "u5");
        board.host.enter(5);
        board.host.discard();
        std::vector<Msg> expected = c.expected;
        expected.push_back(msg(76, {"0", "The lobby"}));
        EXPECT_EQ(board.reply(5, "0"), expected) << c.name;
        // An empty line in the room shows the same, then the room line.
        expected.back() = msg(90, {"0", "The lobby"});
        EXPECT_EQ(board.reply(5, ""), expected) << c.name;
    }
}

// Reaches only the other players of the room.
TEST(SendToGame, OnlyOthersInRoom) {
    QuizBoard board(LOBBY);
    board.start();
    board.toRoom(0, 0);
    board.toRoom(1, 0);
    board.toRoom(2, 0);
    board.toRoom(3, 1);  // another room
    board.toMenu(4);     // main menu
    board.toMenu(5, {SYSOP_KEY});
    board.host.type(5, "S");  // sysop menu
    board.toRoom(6, 0);
    userTable[6].moduleInEffect = static_cast<int16_t>(
        board.host.moduleNumber() + 1);  // now in another module, room 0 still in its entry
    board.host.discard();

    EXPECT_EQ(board.reply(0, "hello there"), std::vector<Msg>{msg(73)});
    for (int channel : {1, 2})
        EXPECT_EQ(board.got(channel), (std::vector<Msg>{msg(72, {"u0", "hello there"})}))
            << channel;
    for (int channel : {3, 4, 5, 6}) EXPECT_TRUE(board.got(channel).empty()) << channel;
}

// A send to nobody leaves nothing for the caller.
TEST(SendToGame, NobodyLeavesNothing) {
    QuizBoard board(LOBBY);
    board.start();
    board.toMenu(0);
    // Joining announces 74 to a room with nobody in it: the caller must not get it.
    EXPECT_EQ(board.reply(0, "0"), (std::vector<Msg>{text("You are the only one here right now!\r"),
                                                     msg(76, {"0", "The lobby"})}));
    EXPECT_EQ(board.reply(0, "nobody listens"), std::vector<Msg>{msg(73)});
}

// Reaches every other player of every room and nobody in a menu.
TEST(SendToPlayers, AllRoomsNoMenu) {
    QuizBoard board(LOBBY);
    board.start();
    board.toRoom(0, 0);
    board.toRoom(1, 0);
    board.toRoom(2, 1);
    board.toMenu(3);
    EXPECT_TRUE(board.reply(0, "yell hi all").empty());
    for (int channel : {1, 2})
        EXPECT_EQ(board.got(channel), (std::vector<Msg>{msg(115, {"u0", "yell hi all"})}));
    EXPECT_TRUE(board.got(3).empty());
}

// Sends from a timer reach every player of the room.
TEST(TimerSends, WholeRoom) {
    QuizBoard board(LOBBY);
    board.host.addQuestions(0, {{"Capital of France?", "Paris"}});
    board.host.addQuestions(1, {{"H2O?", "Water"}});
    board.start();
    board.toRoom(0, 0);
    board.toRoom(1, 0);
    board.toRoom(2, 1);
    board.toMenu(3);
    board.tick();
    for (int channel : {0, 1})
        EXPECT_EQ(board.got(channel),
                  (std::vector<Msg>{msg(82, {"1", "Capital of France?", "*****"})}))
            << channel;
    EXPECT_EQ(board.got(2), (std::vector<Msg>{msg(82, {"1", "H2O?", "*****"})}));
    EXPECT_TRUE(board.got(3).empty());
}

// Lists every player with their room the caller included.
TEST(ScanPlayers, EveryoneWithRoom) {
    QuizBoard board(LOBBY);
    board.start();
    board.toRoom(6, 0);
    board.toRoom(1, 1);
    board.toRoom(3, 0);
    board.toMenu(2);
    EXPECT_EQ(board.reply(3, "scan"), (std::vector<Msg>{msg(112), msg(113, {"u1", "1", "Den"}),
                                                        msg(113, {"u3", "0", "Lobby"}),
                                                        msg(113, {"u6", "0", "Lobby"}), msg(114)}));
    EXPECT_TRUE(board.got(2).empty());
}

}  // namespace
}  // namespace quiztest
