// In-game commands and answer judging: the thirteen command words, the first right answer,
// room talk, switching rooms, yelling, cheating and forcing.
#include <gtest/gtest.h>

#include "tests/module/QuizBoard.h"

namespace quiztest {
namespace {

// Rooms 0 to 3, each with one question; room 3 needs the key HIST.
std::map<int, std::string> fourRooms(std::map<int, std::string> more = {}) {
    std::map<int, std::string> options = {
        {13, "Zero"},       {14, "Room zero"}, {15, ""},         {16, "One"}, {17, "Room one"},
        {18, ""},           {19, "Two"},       {20, "Room two"}, {21, ""},    {22, "Three"},
        {23, "Room three"}, {24, "HIST"},      {25, ""}};
    for (auto& [number, value] : more) options[number] = value;
    return options;
}

// A board whose room 0 has a question open ("Capital of France?" / "Paris") for players on
// channels 0 and 1, a player of room 1 on channel 2 and a caller in the main menu on channel 3.
struct OpenQuestion {
    explicit OpenQuestion(std::map<int, std::string> more = {})
        : board(fourRooms(std::move(more))) {
        board.host.addQuestions(0, {{"Capital of France?", "Paris"}});
        board.host.addQuestions(1, {{"One?", "list of one"}});
        board.host.addQuestions(2, {{"Two?", "two"}});
        board.host.addQuestions(3, {{"Three?", "three"}});
        board.start();
        board.toRoom(0, 0, {SYSOP_KEY});
        board.toRoom(1, 0);
        board.toRoom(2, 1);
        board.toMenu(3);
        board.tick();
        board.host.discard();
    }
    QuizBoard board;
};

// The first right answer scores and a second is talk.
TEST(Answers, FirstScoresSecondTalks) {
    OpenQuestion room;
    EXPECT_EQ(room.board.reply(1, "paris"), std::vector<Msg>{msg(71, {"10"})});
    EXPECT_EQ(room.board.got(0), (std::vector<Msg>{msg(70, {"u1", "Paris"})}));
    EXPECT_TRUE(room.board.got(2).empty());
    EXPECT_EQ(room.board.reply(0, "Paris"), std::vector<Msg>{msg(73)});
    EXPECT_EQ(room.board.got(1), (std::vector<Msg>{msg(72, {"u0", "Paris"})}));
    EXPECT_EQ(room.board.reply(0, "display"), std::vector<Msg>{msg(91)});
}

TEST(Answers, OnlyWholeLineCounts) {
    OpenQuestion room;
    for (const char* line : {"Paris France", "it is Paris"}) {
        EXPECT_EQ(room.board.reply(1, line), std::vector<Msg>{msg(73)}) << line;
        EXPECT_EQ(room.board.got(0), (std::vector<Msg>{msg(72, {"u1", line})})) << line;
    }
    // Spaces around the answer are not part of the line.
    EXPECT_EQ(room.board.reply(1, "  Paris  "), std::vector<Msg>{msg(71, {"10"})});
}

// A command word at the start of a line wins over the answer.
TEST(Answers, CommandWordWins) {
    OpenQuestion room;
    room.board.host.type(2, "force");  // room 1's answer is "list of one"
    room.board.tick();
    room.board.host.discard();
    EXPECT_EQ(testhost::numbers(room.board.reply(2, "list of one")),
              (std::vector<int>{49, 49, 49, 50}));
    EXPECT_EQ(room.board.reply(2, "display"),
              (std::vector<Msg>{msg(79, {"1", "One?", "**** ** ***"})}));
}

TEST(Room, EmptyLineHelpScanList) {
    OpenQuestion room;
    EXPECT_EQ(room.board.reply(0, ""),
              (std::vector<Msg>{msg(108, {"u1"}), msg(90, {"0", "Room zero"})}));
    for (const char* word : {"help", "?", "HELP"})
        EXPECT_EQ(room.board.reply(0, word), (std::vector<Msg>{msg(46, {"10", "7", "5", "3"})}))
            << word;
    EXPECT_EQ(testhost::numbers(room.board.reply(0, "scan")),
              (std::vector<int>{112, 113, 113, 113, 114}));
    // The sysop's key does not open room 3's: it is listed as not available.
    EXPECT_EQ(testhost::numbers(room.board.reply(0, "list")), (std::vector<int>{49, 49, 49, 50}));
    for (int c : {1, 2, 3}) EXPECT_TRUE(room.board.got(c).empty()) << c;
}

TEST(Room, DisplayShowsQuestion) {
    OpenQuestion room;
    EXPECT_EQ(room.board.reply(1, "display"),
              (std::vector<Msg>{msg(79, {"1", "Capital of France?", "*****"})}));
    room.board.tick();
    EXPECT_EQ(room.board.got(1),
              (std::vector<Msg>{msg(81, {"1", "1", "Capital of France?", "P****"})}));
    EXPECT_EQ(room.board.reply(1, "display"),
              (std::vector<Msg>{msg(79, {"1", "Capital of France?", "P****"})}));
}

// Game needs exactly one room number.
TEST(Room, GameNeedsOneNumber) {
    OpenQuestion room;
    const struct {
        const char* line;
        std::vector<int> expected;
    } cases[] = {
        {"game", {75}}, {"game 1 2", {75}}, {"game 0", {67}}, {"game 7", {64}}, {"game 3", {65}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(testhost::numbers(room.board.reply(1, c.line)), c.expected) << c.line;
    for (int c : {0, 2, 3}) EXPECT_TRUE(room.board.got(c).empty()) << c;
}

// Game moves the player and tells only the new room.
TEST(Room, GameMovesToldInNewRoom) {
    OpenQuestion room;
    room.board.host.type(0, "x");
    room.board.toRoom(4, 3, {"HIST"});
    room.board.host.logon(5, "u5", {"HIST"});
    room.board.host.enter(5);
    room.board.host.type(5, "0");
    room.board.host.discard();
    EXPECT_EQ(room.board.reply(5, "game 3"),
              (std::vector<Msg>{msg(108, {"u4"}), msg(76, {"3", "Room three"})}));
    EXPECT_EQ(room.board.got(4), std::vector<Msg>{msg(74, {"u5"})});
    EXPECT_TRUE(room.board.got(1).empty());  // the room left hears nothing
    EXPECT_EQ(room.board.host.channelMark(5), 62);
}

TEST(Room, ExitToMainMenu) {
    OpenQuestion room;
    const std::vector<Msg> menu = room.board.reply(1, "EXIT");
    EXPECT_EQ(menu.front(), msg(48));
    EXPECT_EQ(menu.back(), msg(52));
    EXPECT_EQ(room.board.got(0), std::vector<Msg>{msg(68, {"u1"})});
    EXPECT_TRUE(room.board.got(2).empty());
    EXPECT_EQ(room.board.host.channelMark(1), 0);
    // In the main menu now: the line is a menu command, and room 0 hears nothing of it.
    EXPECT_EQ(room.board.reply(1, "R"), (std::vector<Msg>{msg(106), msg(47)}));
    EXPECT_TRUE(room.board.got(0).empty());
}

TEST(Room, YellAloneAndWithWords) {
    OpenQuestion room;
    EXPECT_EQ(room.board.reply(0, "yell"), std::vector<Msg>{msg(116)});
    for (int c : {1, 2, 3}) EXPECT_TRUE(room.board.got(c).empty()) << c;
    EXPECT_TRUE(room.board.reply(0, "YELL  anybody there?").empty());
    for (int c : {1, 2})
        EXPECT_EQ(room.board.got(c), (std::vector<Msg>{msg(115, {"u0", "YELL  anybody there?"})}))
            << c;
    EXPECT_TRUE(room.board.got(3).empty());
}

TEST(Room, CheatNeedsSysopKey) {
    OpenQuestion room;
    EXPECT_EQ(room.board.reply(0, "cheat"), (std::vector<Msg>{msg(88, {"Paris"})}));
    EXPECT_EQ(room.board.reply(1, "cheat"), (std::vector<Msg>{msg(89, {"0"})}));
    // With no open question the previous answer is still shown.
    room.board.host.type(1, "Paris");
    room.board.host.discard();
    EXPECT_EQ(room.board.reply(0, "cheat"), (std::vector<Msg>{msg(88, {"Paris"})}));
    EXPECT_EQ(testhost::numbers(room.board.reply(1, "display")), std::vector<int>{91});
}

TEST(Room, ForceFollowsOption11) {
    {
        OpenQuestion room;
        const Msg forced = msg(92, {"Capital of France?", "Paris"});
        EXPECT_EQ(room.board.reply(1, "force"), (std::vector<Msg>{forced, msg(94)}));
        EXPECT_EQ(room.board.got(0), std::vector<Msg>{forced});
        EXPECT_TRUE(room.board.got(2).empty());
        EXPECT_TRUE(room.board.got(3).empty());
        EXPECT_EQ(room.board.reply(1, "Paris"), std::vector<Msg>{msg(73)});  // closed: no award
        EXPECT_FALSE(room.board.player("u1").has_value());
    }
    {
        OpenQuestion room({{11, "NO"}});
        EXPECT_EQ(room.board.reply(1, "force"), std::vector<Msg>{msg(93)});
        EXPECT_TRUE(room.board.got(0).empty());
        EXPECT_EQ(room.board.reply(1, "Paris"), std::vector<Msg>{msg(71, {"10"})});
    }
}

// A player alone in the room who forces learns the answer.
TEST(Room, LoneForcerLearnsAnswer) {
    OpenQuestion room;  // channel 2 is the only player of room 1
    EXPECT_EQ(room.board.reply(2, "force"),
              (std::vector<Msg>{msg(92, {"One?", "list of one"}), msg(94)}));
    for (int other : {0, 1, 3}) EXPECT_TRUE(room.board.got(other).empty()) << other;
}

}  // namespace
}  // namespace quiztest
