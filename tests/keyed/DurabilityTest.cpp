// The write tickets of the keyed layer through real files: a commit counts as durable only once
// a sync has taken it, a ticket taken for another thread's write holds every later one back
// until it is settled, the syncer syncs what is noted and tells, and a transaction's end and
// a close sync before they return.
#include <condition_variable>
#include <mutex>

#include "platform/keyed/Durability.h"
#include "tests/keyed/KeyedTestSupport.h"

namespace {

using namespace keyedtest;

class Durability : public ::testing::Test {
protected:
    void SetUp() override {
        keyed::setFailureHandler(recordingHandler);
        clearFailures();
        createQuestionFile(path);
        file = keyed::open(path.c_str(), QUESTION_RECORD_LENGTH);
        ASSERT_NE(file, nullptr);
    }
    void TearDown() override { keyed::close(file); }

    // Adds question `number`; its commit's ticket.
    keyed::WriteTicket insertQuestion(int16_t number) {
        const QuestionRecord record = makeQuestion(number, "Question?", "Answer");
        EXPECT_EQ(keyed::insert(&record), 1);
        return keyed::lastTicket();
    }

    TempDir dir;
    const std::string path = dir.path(questionFileName(1));
    keyed::KeyedFile file = nullptr;
};

TEST_F(Durability, CommitWaitsForSync) {
    const keyed::WriteTicket commit = insertQuestion(1);
    EXPECT_GT(commit, 0u);
    EXPECT_LT(keyed::durableTicket(), commit);
    std::string cause;
    ASSERT_TRUE(keyed::syncCommits(cause)) << cause;
    EXPECT_GE(keyed::durableTicket(), commit);
}

TEST_F(Durability, TakenTicketHoldsLater) {
    const keyed::WriteTicket taken = keyed::takeTicket();
    const keyed::WriteTicket commit = insertQuestion(1);
    std::string cause;
    ASSERT_TRUE(keyed::syncCommits(cause)) << cause;
    EXPECT_LT(keyed::durableTicket(), taken);
    keyed::settleTicket(taken);
    EXPECT_GE(keyed::durableTicket(), commit);
}

TEST_F(Durability, EndAndCloseSync) {
    ASSERT_EQ(keyed::beginTransaction(), 1);
    insertQuestion(1);
    insertQuestion(2);
    ASSERT_EQ(keyed::endTransaction(), 1);
    EXPECT_GE(keyed::durableTicket(), keyed::lastTicket()) << "the end syncs";
    const keyed::WriteTicket commit = insertQuestion(3);
    EXPECT_LT(keyed::durableTicket(), commit);
    keyed::close(file);
    file = nullptr;
    EXPECT_GE(keyed::durableTicket(), commit) << "the close syncs";
    EXPECT_TRUE(failures().empty());
}

TEST_F(Durability, SyncerTellsDurable) {
    std::mutex mutex;
    std::condition_variable told;
    keyed::WriteTicket durable = 0;
    keyed::CommitSyncer syncer(
        [&](keyed::WriteTicket ticket) {
            std::lock_guard<std::mutex> lock(mutex);
            durable = ticket;
            told.notify_all();
        },
        [](const std::string& line) { ADD_FAILURE() << line; });
    const keyed::WriteTicket commit = insertQuestion(1);
    std::unique_lock<std::mutex> lock(mutex);
    EXPECT_TRUE(told.wait_for(lock, std::chrono::seconds(30), [&] { return durable >= commit; }));
    EXPECT_GE(syncer.figures().rounds, 1u);
    EXPECT_GE(syncer.figures().fileSyncs, 1u);
}

}  // namespace
