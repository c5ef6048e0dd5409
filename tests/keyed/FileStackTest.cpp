// Opening files and the current-file stack: missing files, wrong record lengths, files that
// are not keyed files, select/restore ten deep and close dropping selections.
#include <cstdio>
#include <fstream>

#include <sqlite3.h>

#include "tests/keyed/KeyedTestSupport.h"

namespace {

using namespace keyedtest;

class Open : public ::testing::Test {
protected:
    void SetUp() override {
        keyed::setFailureHandler(recordingHandler);
        clearFailures();
    }

    // Makes a question file holding one question numbered `number`, and opens it.
    keyed::KeyedFile openNumbered(int16_t number) {
        const std::string path = dir.path("Q" + std::to_string(number) + ".DAT");
        createQuestionFile(path);
        keyed::KeyedFile file = keyed::open(path.c_str(), QUESTION_RECORD_LENGTH);
        QuestionRecord question = makeQuestion(number, "q", "a");
        EXPECT_EQ(keyed::insert(&question), 1);
        keyed::restore();
        return file;
    }

    // The number of the question in the current file.
    int16_t currentNumber() {
        QuestionRecord record = makeQuestion(0, "", "");
        return keyed::obtain(&record, nullptr, QUESTION_KEY_NUMBER, GET_LAST)
                   ? int16_t(record.number)
                   : int16_t(-1);
    }

    TempDir dir;
};

// Missing file gives null and status 12 without the handler.
TEST_F(Open, MissingFileGivesStatus12) {
    EXPECT_EQ(keyed::open(dir.path("NOFILE.DAT").c_str(), PLAYER_RECORD_LENGTH), nullptr);
    EXPECT_EQ(keyed::lastStatus(), keyed::STATUS_FILE_NOT_FOUND);
    EXPECT_TRUE(failures().empty());
    EXPECT_FALSE(std::ifstream(dir.path("NOFILE.DAT")).good()) << "open never creates a file";
}

// Wrong record length goes to the handler.
TEST_F(Open, WrongLengthToHandler) {
    createPlayerFile(dir.path(PLAYER_FILE_NAME));
    EXPECT_EQ(keyed::open(dir.path(PLAYER_FILE_NAME).c_str(), QUESTION_RECORD_LENGTH), nullptr);
    ASSERT_EQ(failures().size(), 1u);
    EXPECT_EQ(failures()[0].operation, "OPEN");
    EXPECT_EQ(failures()[0].status, keyed::STATUS_BAD_RECORD_LENGTH);
    EXPECT_EQ(failures()[0].fileName, dir.path(PLAYER_FILE_NAME));
}

// Files that are not keyed files go to the handler.
TEST_F(Open, ForeignFileToHandler) {
    const std::string text = dir.path("TEXT.DAT"), empty = dir.path("EMPTY.DAT"),
                      other = dir.path("OTHER.DAT");
    std::ofstream(text) << "not a database at all, just some text that is long enough to be read\n";
    std::ofstream(empty).flush();
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(other.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE records (x)", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    for (const std::string& path : {text, empty, other}) {
        clearFailures();
        EXPECT_EQ(keyed::open(path.c_str(), QUESTION_RECORD_LENGTH), nullptr) << path;
        ASSERT_EQ(failures().size(), 1u) << path;
        EXPECT_EQ(failures()[0].status, keyed::STATUS_NOT_A_KEYED_FILE) << path;
    }
}

// Select restore keeps ten and never underflows.
TEST_F(Open, StackOfTenNoUnderflow) {
    std::vector<keyed::KeyedFile> files;
    for (int16_t n = 1; n <= 12; ++n) files.push_back(openNumbered(n));
    keyed::select(files[0]);
    EXPECT_EQ(currentNumber(), 1);
    for (int n = 1; n <= 11; ++n)
        keyed::select(files[static_cast<std::size_t>(n)]);  // 12 selections
    EXPECT_EQ(currentNumber(), 12);
    // Ten remembered: 12 down to 3; files 1 and 2 are forgotten.
    for (int16_t expected = 11; expected >= 3; --expected) {
        keyed::restore();
        EXPECT_EQ(currentNumber(), expected);
    }
    keyed::restore();
    keyed::restore();
    EXPECT_EQ(currentNumber(), 3) << "a restore with nothing older keeps the oldest";
    for (keyed::KeyedFile file : files) keyed::close(file);
    EXPECT_TRUE(failures().empty());
}

TEST_F(Open, CloseDropsFromStack) {
    keyed::KeyedFile one = openNumbered(1), two = openNumbered(2);
    keyed::select(one);
    keyed::select(two);
    keyed::select(one);
    keyed::select(two);
    keyed::close(two);
    EXPECT_EQ(currentNumber(), 1);
    keyed::restore();
    EXPECT_EQ(currentNumber(), 1);
    keyed::close(one);
    keyed::close(nullptr);
    QuestionRecord record;
    EXPECT_EQ(keyed::obtain(&record, nullptr, 0, GET_LAST), 0);
    ASSERT_EQ(failures().size(), 1u);
    EXPECT_EQ(failures()[0].status, keyed::STATUS_FILE_NOT_OPEN);
}

}  // namespace

namespace {

using HandlerDeathTest = Open;

// Default handler reports and exits with status 1.
TEST_F(HandlerDeathTest, ExitsWith1) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    createPlayerFile(dir.path(PLAYER_FILE_NAME));
    const std::string path = dir.path(PLAYER_FILE_NAME);
    EXPECT_EXIT(
        {
            keyed::setFailureHandler(nullptr);  // back to the default
            keyed::open(path.c_str(), 100);
        },
        ::testing::ExitedWithCode(1), "keyed file error: OPEN status 22 on .*QZMOOTPL\\.DAT");
}

}  // namespace
