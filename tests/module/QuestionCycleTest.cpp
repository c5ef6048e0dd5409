// The question cycle: putting questions while anybody plays, the hint mask and the order in
// which hints reveal it, giving the answer away, frozen rooms, and rooms whose files are empty
// or hold records the writers of this system never make.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <set>

#include "tests/module/QuizBoard.h"

namespace quiztest {
namespace {

// Only room 0 and room 1 configured.
std::map<int, std::string> twoRooms(std::map<int, std::string> more = {}) {
    std::map<int, std::string> options = {
        {13, "Alpha"}, {14, "First"}, {16, "Beta"}, {17, "Second"}, {19, ""}, {22, ""}, {25, ""}};
    for (auto& [number, value] : more) options[number] = value;
    return options;
}

// The hint masks of the messages 81 among the items.
std::vector<std::string> hintMasks(const std::vector<Msg>& items) {
    std::vector<std::string> masks;
    for (const Msg& m : only(items, 81)) masks.push_back(m.args.at(3));
    return masks;
}

// Puts the one question of room 0 to a player on channel 0 and returns the mask it came with.
std::string putOnlyQuestion(QuizBoard& board, const std::string& answer) {
    board.host.addQuestions(0, {{"What?", answer}});
    board.start();
    board.toRoom(0, 0);
    board.tick();
    const std::vector<Msg> put = only(board.got(0), 82);
    return put.size() == 1 ? put.front().args.at(2) : "(no question)";
}

// Hints reveal the answer letter by letter skipping spaces.
TEST(Cycle, HintsLetterByLetter) {
    const struct {
        const char* answer;
        std::string mask;
        std::vector<std::string> hints;
    } cases[] = {
        {"New York",
         "*** ****",
         {"N** ****", "Ne* ****", "New ****", "New Y***", "New Yo**", "New Yor*", "New York"}},
        // The second hint skips the first space and lands on the second: the mask stays.
        {"a  b", "*  *", {"a  *", "a  *", "a  b"}},
        // Bytes from 128 on are hidden behind a space and handled like one.
        // The fourth hint skips the \xe9 and reveals the space behind it.
        {"caf\xe9 ole", "***  ***", {"c**  ***", "ca*  ***", "caf  ***", "caf  ***", "caf  o**"}},
    };
    for (const auto& c : cases) {
        QuizBoard board(twoRooms({{6, "10"}}));
        EXPECT_EQ(putOnlyQuestion(board, c.answer), c.mask) << c.answer;
        std::vector<std::string> masks;
        for (std::size_t i = 0; i < c.hints.size(); ++i) {
            board.tick();
            const std::vector<Msg> hint = only(board.got(0), 81);
            ASSERT_EQ(hint.size(), 1u) << c.answer;
            EXPECT_EQ(hint.front().args.at(1), std::to_string(i + 1)) << c.answer;
            masks.push_back(hint.front().args.at(3));
        }
        EXPECT_EQ(masks, c.hints) << c.answer;
    }
}

// Hints go on after the answer is fully revealed until max hints.
TEST(Cycle, HintsGoOnToMaxHints) {
    QuizBoard board(twoRooms({{6, "4"}}));
    EXPECT_EQ(putOnlyQuestion(board, "ab"), "**");
    board.tick(4);
    const std::vector<Msg> got = board.got(0);
    EXPECT_EQ(hintMasks(got), (std::vector<std::string>{"a*", "ab", "ab", "ab"}));
    EXPECT_EQ(only(got, 81).back().args.at(1), "4");
    EXPECT_TRUE(only(got, 80).empty());
    board.tick();
    EXPECT_EQ(testhost::numbers(board.got(0)), (std::vector<int>{80, 82}));
}

// With one hint the answer goes at the second run after the question.
TEST(Cycle, OneHintAnswerAtSecondRun) {
    QuizBoard board(twoRooms({{6, "1"}}));
    board.host.addQuestions(0, {{"Colour of grass?", "green"}});
    board.start();
    board.toRoom(0, 0);
    const std::vector<std::vector<Msg>> expected = {
        {msg(82, {"1", "Colour of grass?", "*****"})},
        {msg(81, {"1", "1", "Colour of grass?", "g****"})},
        {msg(80, {"1", "Colour of grass?", "green"}), msg(82, {"1", "Colour of grass?", "*****"})},
    };
    for (std::size_t run = 0; run < expected.size(); ++run) {
        board.tick();
        EXPECT_EQ(board.got(0), expected[run]) << "run " << run + 1;
    }
}

// The first run at start-up finds nobody and puts nothing.
TEST(Cycle, FirstRunPutsNothing) {
    QuizBoard board(twoRooms());
    board.host.addQuestions(0, {{"Q?", "A"}});
    board.start();
    board.toRoom(0, 0);
    EXPECT_EQ(board.reply(0, "display"), std::vector<Msg>{msg(91)});
    board.tick();
    EXPECT_EQ(board.numbersGot(0), std::vector<int>{82});
}

// A room without players cycles while anybody plays elsewhere.
TEST(Cycle, EmptyRoomCyclesToo) {
    QuizBoard board(twoRooms({{6, "10"}}));
    board.host.addQuestions(0, {{"Zero?", "zero"}});
    board.host.addQuestions(1, {{"One?", "one"}});
    board.start();
    board.toRoom(1, 1);
    board.tick(3);  // room 0: question, then two hints, all to nobody
    board.toRoom(0, 0);
    EXPECT_EQ(board.reply(0, "display"), (std::vector<Msg>{msg(79, {"1", "Zero?", "ze**"})}));
}

// No new question once everybody has left.
TEST(Cycle, StopsWhenAllHaveLeft) {
    QuizBoard board(twoRooms({{6, "2"}}));
    board.host.addQuestions(0, {{"Q?", "answer"}});
    board.start();
    board.toRoom(0, 0);
    board.tick();
    board.host.type(0, "x");
    board.tick(3);  // two hints and the answer, to nobody
    board.host.discard();
    board.host.type(0, "0");
    board.host.discard();
    EXPECT_EQ(board.reply(0, "display"), std::vector<Msg>{msg(91)});
    board.tick();
    EXPECT_EQ(board.numbersGot(0), std::vector<int>{82});
}

// A disabled room keeps its question frozen and goes on when enabled.
TEST(Cycle, DisabledRoomFrozen) {
    QuizBoard board(twoRooms({{6, "10"}}));
    board.host.addQuestions(0, {{"Q?", "frozen"}});
    board.start();
    board.toRoom(0, 0);
    board.toMenu(1, {SYSOP_KEY});
    board.host.type(1, "S");
    board.tick(2);  // the question and hint 1
    board.host.type(1, "D");
    board.host.type(1, "0");
    board.host.discard();
    board.tick(3);
    EXPECT_TRUE(board.got(0).empty());
    board.host.type(1, "E");
    board.host.type(1, "0");
    board.tick();
    EXPECT_EQ(board.got(0), (std::vector<Msg>{msg(81, {"1", "2", "Q?", "fr****"})}));
}

// Mends of conditions that only files changed outside the system can cause.

// An empty file disables its room once and the others go on.
TEST(Cycle, EmptyFileDisablesRoom) {
    QuizBoard board(twoRooms());
    board.host.addQuestions(0, {{"Q?", "A"}});  // room 1 stays empty
    board.start();
    board.toRoom(0, 0);
    board.tick(4);
    const std::vector<std::string> console = board.host.console();
    EXPECT_EQ(std::count(console.begin(), console.end(),
                         "QUIZMOOT: No questions in database for game #1"),
              1);
    EXPECT_EQ(only(board.got(0), 82).size(), 1u);
    EXPECT_EQ(only(board.reply(0, "list"), 50),
              (std::vector<Msg>{msg(50, {"1", "Beta", "0", "Second"})}));
    EXPECT_EQ(testhost::numbers(board.reply(0, "game 1")), std::vector<int>{64});
}

// A missing drawn number gives the room the last record.
TEST(Cycle, MissingNumberTakesLast) {
    QuizBoard board(twoRooms());
    QuestionRecord first{}, third{};
    first.number = 1;
    std::strcpy(first.question, "First?");
    std::strcpy(first.answer, "one");
    third.number = 3;
    std::strcpy(third.question, "Third?");
    std::strcpy(third.answer, "three");
    board.insertQuestionRecords(0, {first, third});
    board.start();
    board.toRoom(0, 0);
    std::set<std::string> asked;
    for (int i = 0; i < 40; ++i) {
        board.tick();
        for (const Msg& put : only(board.got(0), 82))
            asked.insert(put.args.at(0) + " " + put.args.at(1));
        board.host.type(0, "force");
    }
    EXPECT_EQ(asked, (std::set<std::string>{"1 First?", "3 Third?"}));
}

// Overlong record texts are cut to the room's fields.
TEST(Cycle, LongTextsCutToFields) {
    QuizBoard board(twoRooms());
    QuestionRecord record{};
    record.number = 1;
    std::memset(record.question, 'q', sizeof record.question);  // no terminator at all
    std::memset(record.answer, 'a', sizeof record.answer);
    board.insertQuestionRecords(0, {record});
    board.start();
    board.toRoom(0, 0, {SYSOP_KEY});
    board.tick();
    const std::vector<Msg> put = only(board.got(0), 82);
    ASSERT_EQ(put.size(), 1u);
    EXPECT_EQ(put.front().args.at(1), std::string(199, 'q'));
    EXPECT_EQ(put.front().args.at(2), std::string(99, '*'));
    EXPECT_EQ(board.reply(0, "cheat"), (std::vector<Msg>{msg(88, {std::string(99, 'a')})}));
}

// The game list counts no questions for empty and missing files.
TEST(Cycle, ListCountsNoneIfEmpty) {
    QuizBoard board({{13, "Full"}, {16, "Empty"}, {19, "Missing"}, {22, ""}, {25, ""}});
    board.host.addQuestions(0, {{"a?", "a"}, {"b?", "b"}, {"c?", "c"}});
    std::filesystem::remove(board.path(questionFileName(2)));
    board.start();
    board.host.logon(0, "u0");
    board.host.enter(0);
    const std::vector<Msg> lines = only(board.got(0), 49);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].args.at(2), "3");
    EXPECT_EQ(lines[1].args.at(2), "0");
    EXPECT_EQ(lines[2].args.at(2), "0");
}

}  // namespace
}  // namespace quiztest
