// What the game tells the board's public page: each caller's place by what they do, the rooms
// with their question counts and whether they are open, and the same best list as the game's.
#include <gtest/gtest.h>

#include "platform/host/HostCore.h"
#include "tests/module/QuizBoard.h"

namespace quiztest {
namespace {

// Each caller's place follows what they do.
TEST(Status, PlaceFollowsCaller) {
    QuizBoard board;
    board.host.addQuestions(2, {{"Capital of France?", "Paris"}});
    board.start();
    board.toMenu(0);
    board.toRoom(1, 2);
    board.toMenu(3, {SYSOP_KEY});
    board.host.type(3, "S");
    board.host.logon(4, userOf(4));  // logged on, never entered the game

    std::vector<std::string> expected(8);
    expected[0] = "game menu";
    expected[1] = "room 2";
    expected[3] = "sysop menu";
    EXPECT_EQ(host::gatherPublicStatus().places, expected);

    board.host.type(1, "x");  // leaves the room
    board.host.type(0, "X");  // leaves the game
    expected[0] = "";
    expected[1] = "game menu";
    EXPECT_EQ(host::gatherPublicStatus().places, expected);
}

TEST(Status, RoomsNamesCountsOpen) {
    QuizBoard board;
    board.host.addQuestions(0, {{"One?", "one"}, {"Two?", "two"}, {"Three?", "three"}});
    board.host.addQuestions(3, {{"Three?", "three"}});
    board.start();
    board.toRoom(6, 0);
    board.tick();  // with a player on, the game takes the rooms without questions out of play
    board.toMenu(5, {SYSOP_KEY});
    for (const char* line : {"S", "D", "3"}) board.host.type(5, line);  // the sysop closes room 3

    const host::PublicStatus status = host::gatherPublicStatus();
    const struct {
        int room;
        const char* name;
        int questions;
        bool open;
    } expected[] = {{0, "General", 3, true},
                    {1, "Science", 0, false},
                    {2, "Geography", 0, false},
                    {3, "History", 1, false},
                    {4, "Computing", 0, false}};
    ASSERT_EQ(status.rooms.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(status.rooms[i].room, expected[i].room);
        EXPECT_EQ(status.rooms[i].name, expected[i].name);
        EXPECT_EQ(status.rooms[i].questions, expected[i].questions);
        EXPECT_EQ(status.rooms[i].open, expected[i].open);
    }
}

TEST(Status, BestListIsTheGames) {
    QuizBoard board;
    std::vector<PlayerRecord> records;
    for (int i = 0; i < 12; ++i)
        records.push_back(playerRecord("p" + std::to_string(i), {{i % 10, int16_t(50 + 9 * i)}}));
    board.insertPlayers(records);
    board.start();
    board.toMenu(0);
    const std::vector<Msg> shown = only(board.reply(0, "H"), 84);

    const host::PublicStatus status = host::gatherPublicStatus();
    ASSERT_EQ(status.best.size(), shown.size());
    ASSERT_EQ(shown.size(), 10u);
    for (std::size_t i = 0; i < shown.size(); ++i) {
        EXPECT_EQ(status.best[i].userId, shown[i].args.front()) << i;
        EXPECT_EQ(std::to_string(status.best[i].total), shown[i].args.back()) << i;
    }
    EXPECT_EQ(status.best.front().userId, "p11");
}

}  // namespace
}  // namespace quiztest
