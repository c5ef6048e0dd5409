// Scoring and standings: points by the hints shown, the player's record in QZMOOTPL.DAT, the
// own score and the best list.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "tests/module/QuizBoard.h"
#include "tests/support/TextFieldBytes.h"

namespace quiztest {
namespace {

// Tiers that differ from the defaults, and room for ten hints.
const std::map<int, std::string> TIERS = {{6, "10"}, {7, "11"}, {8, "8"}, {9, "6"}, {10, "4"}};

// Has `channel` (in `room`) answer the room's only question after `hints` hints; returns the
// player's output of the answer line.
std::vector<Msg> answerAfterHints(QuizBoard& board, int channel, int hints,
                                  const std::string& answer) {
    board.tick(1 + hints);
    board.host.discard();
    return board.reply(channel, answer);
}

TEST(Scoring, PointsFollowHints) {
    const struct {
        int hints;
        const char* points;
    } cases[] = {{0, "11"}, {1, "8"}, {2, "6"}, {3, "4"}, {5, "4"}};
    for (const auto& c : cases) {
        QuizBoard board(TIERS);
        board.host.addQuestions(0, {{"Longest river?", "the Nile"}});
        board.start();
        board.toRoom(0, 0);
        EXPECT_EQ(answerAfterHints(board, 0, c.hints, "THE NILE"),
                  std::vector<Msg>{msg(71, {c.points})})
            << c.hints << " hints";
    }
}

// A first award creates the record and a later one updates it.
TEST(Scoring, FirstCreatesThenUpdates) {
    QuizBoard board(TIERS);
    board.host.addQuestions(3, {{"Three?", "three"}});
    board.host.addQuestions(4, {{"Four?", "four"}});
    board.host.addQuestions(0, {{"Zero?", "zero"}});  // an empty room would be disabled
    board.start();
    board.toRoom(0, 3);
    EXPECT_FALSE(board.player("u0").has_value());
    answerAfterHints(board, 0, 0, "three");

    std::optional<PlayerRecord> record = board.player("u0");
    ASSERT_TRUE(record.has_value());
    EXPECT_STREQ(record->userId, "u0");
    for (int g = 0; g < 10; ++g) EXPECT_EQ(int16_t(record->gameScores[g]), g == 3 ? 11 : 0) << g;
    EXPECT_EQ(int32_t(record->total), 11);
    EXPECT_EQ(int16_t(record->firstGame), 3);
    EXPECT_TRUE(std::all_of(std::begin(record->reserved), std::end(record->reserved),
                            [](uint8_t b) { return b == 0; }));

    EXPECT_EQ(board.reply(0, "score"), (std::vector<Msg>{msg(86, {"11", "11"})}));
    board.host.type(0, "game 4");
    board.host.type(0, "force");  // room 4 has cycled meanwhile; start it afresh
    answerAfterHints(board, 0, 2, "four");
    record = board.player("u0");
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(int16_t(record->gameScores[3]), 11);
    EXPECT_EQ(int16_t(record->gameScores[4]), 6);
    EXPECT_EQ(int32_t(record->total), 17);
    EXPECT_EQ(int16_t(record->firstGame), 3);
    EXPECT_EQ(board.reply(0, "score extra words"), (std::vector<Msg>{msg(86, {"6", "17"})}));
    board.host.type(0, "game 0");
    board.host.discard();
    EXPECT_EQ(board.reply(0, "score"), (std::vector<Msg>{msg(86, {"0", "17"})}));
}

// An update leaves nothing behind the user-ID's terminator.
TEST(Scoring, NoTailAfterUserId) {
    QuizBoard board(TIERS);
    board.host.addQuestions(0, {{"Longest river?", "the Nile"}});
    // A record written outside the system, with the tail of a longer user-ID in its field.
    PlayerRecord written = playerRecord("u0", {{0, 5}});
    std::memset(written.userId + 3, 'Z', sizeof written.userId - 3);
    board.insertPlayers({written});
    board.start();
    board.toRoom(0, 0);
    answerAfterHints(board, 0, 0, "the nile");
    const std::optional<PlayerRecord> record = board.player("u0");
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(int16_t(record->gameScores[0]), 16);
    EXPECT_STREQ(record->userId, "u0");
    EXPECT_TRUE(testsupport::zeroBehindText(record->userId, sizeof record->userId));
}

TEST(Scoring, ScoreWithoutARecord) {
    QuizBoard board;
    board.start();
    board.toRoom(0, 0);
    EXPECT_EQ(board.reply(0, "score"), std::vector<Msg>{msg(87)});
}

TEST(Scoring, EveryCorrectAnswerScores) {
    QuizBoard board(TIERS);
    board.host.addQuestions(0, {{"Q?", "yes"}});
    board.start();
    board.toRoom(0, 0);
    for (int i = 0; i < 3; ++i) answerAfterHints(board, 0, 0, "yes");
    EXPECT_EQ(int32_t(board.player("u0")->total), 33);
}

// A room score stops at 32767 and the total holds the full sum.
TEST(Scoring, RoomScoreCapsAt32767) {
    QuizBoard board(TIERS);
    board.insertPlayers(
        {playerRecord("u0", {{0, 32760}, {1, 5000}}), playerRecord("rival", {{2, 32000}})});
    board.host.addQuestions(0, {{"Q?", "yes"}});
    board.start();
    board.toRoom(0, 0);
    answerAfterHints(board, 0, 0, "yes");
    const std::optional<PlayerRecord> record = board.player("u0");
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(int16_t(record->gameScores[0]), 32767);
    EXPECT_EQ(int32_t(record->total), 37767);
    const std::vector<Msg> best = only(board.reply(0, "best"), 84);
    ASSERT_EQ(best.size(), 2u);
    EXPECT_EQ(best[0].args.front(), "u0");
    EXPECT_EQ(best[0].args.back(), "37767");
    EXPECT_EQ(best[1].args.front(), "rival");
}

// Shows the ten highest totals in descending order.
TEST(BestList, TenHighestDescending) {
    for (int players : {3, 12}) {
        QuizBoard board;
        std::vector<PlayerRecord> records;
        for (int i = 0; i < players; ++i)
            records.push_back(playerRecord("p" + std::to_string(i),
                                           {{i % 10, int16_t(100 + 7 * ((i * 5) % players))}}));
        board.insertPlayers(records);
        board.start();
        board.toMenu(0);
        const std::vector<Msg> list = board.reply(0, "H");
        const std::size_t shown = std::min(players, 10);
        ASSERT_EQ(list.size(), shown + 3) << players;
        EXPECT_EQ(list.front(), msg(83));
        EXPECT_EQ(list[shown + 1], msg(85));
        EXPECT_EQ(list.back(), msg(47));
        for (std::size_t i = 1; i <= shown; ++i) {
            ASSERT_EQ(list[i].number, 84);
            ASSERT_EQ(list[i].args.size(), 12u);
            EXPECT_EQ(list[i].args.back(),
                      std::to_string(100 + 7 * (players - static_cast<int>(i))))
                << players;
        }
    }
}

TEST(BestList, LineHasEveryRoomScore) {
    QuizBoard board;
    board.insertPlayers({playerRecord("ada", {{0, 1}, {4, 20}, {9, 300}})});
    board.start();
    board.toRoom(0, 0);
    EXPECT_EQ(
        board.reply(0, "best"),
        (std::vector<Msg>{
            msg(83), msg(84, {"ada", "1", "0", "0", "0", "20", "0", "0", "0", "0", "300", "321"}),
            msg(85)}));
}

// An empty file gives only message 105.
TEST(BestList, EmptyFileGives105) {
    QuizBoard board;
    board.start();
    board.toRoom(0, 0);
    EXPECT_EQ(board.reply(0, "best"), std::vector<Msg>{msg(105)});
}

}  // namespace
}  // namespace quiztest
