// Transactions of the keyed layer through real files: the writes between begin and end are in
// the file together after the end, and none of them after an abort, a close or a full disk;
// others see the file as it was until the end; begin and end out of turn are refused.
#include <filesystem>
#include <memory>

#include "tests/keyed/KeyedTestSupport.h"
#include "tests/support/SmallFilesystem.h"

namespace {

using namespace keyedtest;

int64_t recordCount(const std::string& path) {
    keyed::FileDescription description{};
    std::string cause;
    EXPECT_TRUE(keyed::describeFile(path, description, cause)) << cause;
    return description.recordCount;
}

// Inserts questions `first` .. `last`; false at the first refused.
bool insertQuestions(int16_t first, int16_t last) {
    for (int16_t n = first; n <= last; ++n) {
        const QuestionRecord record = makeQuestion(n, "Question?", "Answer");
        if (!keyed::insert(&record)) return false;
    }
    return true;
}

class Transaction : public ::testing::Test {
protected:
    void SetUp() override {
        keyed::setFailureHandler(recordingHandler);
        clearFailures();
        createQuestionFile(path);
        file = keyed::open(path.c_str(), QUESTION_RECORD_LENGTH);
        ASSERT_NE(file, nullptr);
        ASSERT_TRUE(insertQuestions(1, 2));
    }
    void TearDown() override { keyed::close(file); }

    TempDir dir;
    const std::string path = dir.path(questionFileName(1));
    keyed::KeyedFile file = nullptr;
};

// How a transaction ends decides what the file holds.
TEST_F(Transaction, HowItEnds) {
    const struct {
        const char* name;
        void (*finish)(keyed::KeyedFile& file);
        int64_t count;
    } cases[] = {
        {"end", [](keyed::KeyedFile&) { EXPECT_EQ(keyed::endTransaction(), 1); }, 12},
        {"abort", [](keyed::KeyedFile&) { keyed::abortTransaction(); }, 2},
        {"close",
         [](keyed::KeyedFile& open) {
             keyed::close(open);
             open = nullptr;
         },
         2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir other;
        const std::string otherPath = other.path(questionFileName(2));
        createQuestionFile(otherPath);
        keyed::KeyedFile open = keyed::open(otherPath.c_str(), QUESTION_RECORD_LENGTH);
        ASSERT_NE(open, nullptr);
        ASSERT_TRUE(insertQuestions(1, 2));
        ASSERT_EQ(keyed::beginTransaction(), 1);
        ASSERT_TRUE(insertQuestions(3, 12));
        EXPECT_EQ(recordCount(otherPath), 2) << "others see the file as it was";
        c.finish(open);
        EXPECT_EQ(recordCount(otherPath), c.count);
        keyed::close(open);
        std::vector<std::string> problems;
        EXPECT_TRUE(keyed::checkFile(otherPath, problems)) << testing::PrintToString(problems);
    }
    EXPECT_TRUE(failures().empty());
}

// The writes inside a transaction read back at once, and the next transaction can follow.
TEST_F(Transaction, ReadBackInside) {
    ASSERT_EQ(keyed::beginTransaction(), 1);
    ASSERT_TRUE(insertQuestions(3, 5));
    QuestionRecord last{};
    ASSERT_EQ(keyed::obtain(&last, nullptr, QUESTION_KEY_NUMBER, GET_LAST), 1);
    EXPECT_EQ(int16_t(last.number), 5);
    EXPECT_EQ(keyed::endTransaction(), 1);
    ASSERT_EQ(keyed::beginTransaction(), 1);
    ASSERT_TRUE(insertQuestions(6, 6));
    EXPECT_EQ(keyed::endTransaction(), 1);
    EXPECT_EQ(recordCount(path), 6);
}

// Begin inside a transaction and end outside one are refused, with status 1.
TEST_F(Transaction, OutOfTurnRefused) {
    EXPECT_EQ(keyed::endTransaction(), 0);
    EXPECT_EQ(keyed::lastStatus(), keyed::STATUS_INVALID_OPERATION);
    ASSERT_EQ(keyed::beginTransaction(), 1);
    EXPECT_EQ(keyed::beginTransaction(), 0);
    EXPECT_EQ(keyed::lastStatus(), keyed::STATUS_INVALID_OPERATION);
    ASSERT_TRUE(insertQuestions(3, 3));
    EXPECT_EQ(keyed::endTransaction(), 1) << "the refused begin left the open one alone";
    EXPECT_EQ(recordCount(path), 3);
    ASSERT_EQ(failures().size(), 2u);
    EXPECT_EQ(failures()[0].operation, "END");
    EXPECT_EQ(failures()[1].operation, "BEGIN");
    keyed::abortTransaction();  // outside a transaction: nothing to do, no failure
    EXPECT_EQ(failures().size(), 2u);
}

// A transaction that outgrows a full disk leaves the file as it was before it began.
TEST(TransactionFull, NothingStays) {
    keyed::setFailureHandler(recordingHandler);
    clearFailures();
    TempDir dir;
    std::filesystem::create_directory(dir.path("small"));
    testsupport::SmallFilesystem disk(dir.path("small"), 1 << 20);
    if (!disk.mounted()) GTEST_SKIP() << disk.whyNot();
    const std::string path = (dir.path("small") / questionFileName(3)).string();
    createQuestionFile(path);
    keyed::KeyedFile file = keyed::open(path.c_str(), QUESTION_RECORD_LENGTH);
    ASSERT_NE(file, nullptr);
    ASSERT_TRUE(insertQuestions(1, 2));
    ASSERT_TRUE(disk.fill());
    ASSERT_EQ(keyed::beginTransaction(), 1);
    const bool inserted = insertQuestions(3, 20000);
    const bool ended = inserted && keyed::endTransaction() == 1;
    EXPECT_FALSE(ended) << "a full disk takes no 20,000 questions";
    EXPECT_EQ(keyed::lastStatus(), keyed::STATUS_DISK_FULL);
    keyed::abortTransaction();
    keyed::close(file);
    EXPECT_EQ(recordCount(path), 2);
    std::vector<std::string> problems;
    EXPECT_TRUE(keyed::checkFile(path, problems)) << testing::PrintToString(problems);
}

}  // namespace
