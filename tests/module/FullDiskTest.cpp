// The game on a full disk: the board's folder is a small real filesystem filled to the last
// byte. A right answer whose points cannot be written and a question the editor cannot store
// fail for that caller alone, with one line to them and one console line naming the file and
// the cause; nothing is said to be stored that was not, everybody else plays on, and the same
// actions succeed once there is room again.
#include <gtest/gtest.h>

#include <cctype>
#include <cerrno>
#include <cstring>

#include "tests/module/QuizBoard.h"
#include "tests/support/SmallFilesystem.h"

namespace quiztest {
namespace {

constexpr std::size_t DISK_BYTES = 32 << 20;  // the module's copy, its files and their WALs
constexpr int PLAYER = 0;
constexpr int OTHER_PLAYER = 1;
constexpr int SYSOP = 2;
constexpr std::size_t SCREEN_COLUMNS = 79;

testhost::Options filesMadeLater() {
    testhost::Options options = quizOptions({{6, "10"}});  // no answer is given away meanwhile
    options.createFiles = false;
    return options;
}

// The lines of a text item as a terminal shows them (colour sequences take no column).
std::vector<std::string> visibleLines(const std::string& text) {
    std::vector<std::string> lines(1);
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\x1b') {
            while (i < text.size() && !std::isalpha(static_cast<unsigned char>(text[i]))) ++i;
        } else if (text[i] == '\r') {
            lines.emplace_back();
        } else {
            lines.back() += text[i];
        }
    }
    return lines;
}

// The one text item among a reply, checked to fit the screen; empty when there is none.
std::string onlyTextItem(const std::vector<Msg>& items) {
    std::string found;
    int count = 0;
    for (const Msg& item : items) {
        if (!item.isText()) continue;
        found = item.text;
        ++count;
    }
    EXPECT_EQ(count, 1) << testing::PrintToString(items);
    for (const std::string& line : visibleLines(found))
        EXPECT_LE(line.size(), SCREEN_COLUMNS) << line;
    return found;
}

class FullDisk : public ::testing::Test {
protected:
    void SetUp() override {
        if (!disk.mounted()) GTEST_SKIP() << disk.whyNot();
        board.host.createQuizFiles();
        board.host.addQuestions(0, {{"Capital of France?", "Paris"}});
        board.host.addQuestions(1, {{"Old?", "old"}});
        board.start();
        board.toRoom(PLAYER, 0);
        board.toRoom(OTHER_PLAYER, 0);
        board.toMenu(SYSOP, {SYSOP_KEY});
        board.host.type(SYSOP, "S");
        board.tick();
        board.host.discard();
    }

    // Console lines that report a refused write of `fileName`.
    std::vector<std::string> refusalsOf(const std::string& fileName) {
        std::vector<std::string> found;
        for (const std::string& line : board.host.console())
            if (line.find("cannot write " + fileName) != std::string::npos) found.push_back(line);
        return found;
    }

    int16_t highestQuestion(int room) {
        keyed::KeyedFile file =
            keyed::open(board.path(questionFileName(room)).c_str(), QUESTION_RECORD_LENGTH);
        EXPECT_NE(file, nullptr);
        QuestionRecord record{};
        const int16_t highest = keyed::obtain(&record, nullptr, QUESTION_KEY_NUMBER, GET_LAST)
                                    ? int16_t(record.number)
                                    : int16_t(0);
        keyed::close(file);
        return highest;
    }

    QuizBoard board{filesMadeLater()};
    testsupport::SmallFilesystem disk{board.host.folder(), DISK_BYTES};  // goes before board
};

// A right answer whose points cannot be stored says so and the room plays on.
TEST_F(FullDisk, UnstoredPointsSaidSo) {
    ASSERT_TRUE(disk.fill());
    const std::vector<Msg> reply = board.reply(PLAYER, "paris");
    EXPECT_TRUE(only(reply, 71).empty()) << "no points are said to be won";
    EXPECT_NE(onlyTextItem(reply).find("could not store your points"), std::string::npos);
    EXPECT_EQ(board.got(OTHER_PLAYER), (std::vector<Msg>{msg(70, {"u0", "Paris"})}));
    const std::vector<std::string> logged = refusalsOf(PLAYER_FILE_NAME);
    ASSERT_EQ(logged.size(), 1u) << testing::PrintToString(board.host.console());
    EXPECT_NE(logged[0].find(std::strerror(ENOSPC)), std::string::npos) << logged[0];
    EXPECT_FALSE(board.player("u0").has_value());

    // Everybody plays on: talk reaches the room, the next question comes.
    EXPECT_EQ(board.reply(OTHER_PLAYER, "hello"), std::vector<Msg>{msg(73)});
    EXPECT_EQ(board.got(PLAYER), (std::vector<Msg>{msg(72, {"u1", "hello"})}));
    board.tick();
    EXPECT_EQ(testhost::numbers(board.got(PLAYER)), std::vector<int>{82});

    disk.makeRoom();
    board.host.discard();
    EXPECT_EQ(board.reply(PLAYER, "Paris"), std::vector<Msg>{msg(71, {"10"})});
    ASSERT_TRUE(board.player("u0").has_value());
    EXPECT_EQ(int32_t(board.player("u0")->total), 10);
    EXPECT_EQ(refusalsOf(PLAYER_FILE_NAME).size(), 1u);
}

// A question the editor cannot store is kept for another try.
TEST_F(FullDisk, UnstoredQuestionKept) {
    for (const char* line : {"A", "1", "Longest river?"}) board.host.type(SYSOP, line);
    board.host.discard();
    ASSERT_TRUE(disk.fill());
    const std::vector<Msg> refused = board.reply(SYSOP, "Nile");
    EXPECT_TRUE(only(refused, 99).empty()) << "nothing is said to be stored";
    EXPECT_NE(onlyTextItem(refused).find("could not store the question"), std::string::npos);
    EXPECT_EQ(testhost::numbers(refused), std::vector<int>{96}) << "the answer prompt again";
    EXPECT_EQ(highestQuestion(1), 1);
    EXPECT_EQ(refusalsOf(questionFileName(1)).size(), 1u);
    EXPECT_EQ(board.reply(PLAYER, "hello"), std::vector<Msg>{msg(73)}) << "the players play on";

    disk.makeRoom();
    EXPECT_EQ(board.reply(SYSOP, "Nile"), (std::vector<Msg>{msg(99), msg(95)}));
    EXPECT_EQ(highestQuestion(1), 2);
}

// A change the editor cannot store keeps the typed answer in force.
TEST_F(FullDisk, UnstoredChangeKept) {
    for (const char* line : {"M", "1", "1", "Older?"}) board.host.type(SYSOP, line);
    board.host.discard();
    ASSERT_TRUE(disk.fill());
    const std::vector<Msg> refused = board.reply(SYSOP, "older");
    EXPECT_TRUE(only(refused, 102).empty());
    EXPECT_NE(onlyTextItem(refused).find("could not store the change"), std::string::npos);
    EXPECT_EQ(only(refused, 101), (std::vector<Msg>{msg(101, {"1", "older"})}));
    EXPECT_EQ(refusalsOf(questionFileName(1)).size(), 1u);

    disk.makeRoom();
    EXPECT_EQ(testhost::numbers(board.reply(SYSOP, "")).front(), 102)
        << "Enter stores the answer in force";
    keyed::KeyedFile file =
        keyed::open(board.path(questionFileName(1)).c_str(), QUESTION_RECORD_LENGTH);
    ASSERT_NE(file, nullptr);
    QuestionRecord record{};
    Le16 key{};
    key = 1;
    ASSERT_EQ(keyed::obtain(&record, &key, QUESTION_KEY_NUMBER, GET_EQUAL), 1);
    keyed::close(file);
    EXPECT_STREQ(record.question, "Older?");
    EXPECT_STREQ(record.answer, "older");
}

}  // namespace
}  // namespace quiztest
