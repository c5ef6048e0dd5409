// Helpers shared by the keyed-file tests.
#include "tests/keyed/KeyedTestSupport.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>

namespace keyedtest {

// The list is built on the first call and shared by every test in the process, so a test that
// counts failures must clear it first.
std::vector<Failure>& failures() {
    static std::vector<Failure> list;
    return list;
}

void clearFailures() {
    failures().clear();
}

void recordingHandler(const char* operation, int16_t status, const char* fileName) {
    failures().push_back({operation, status, fileName});
}

PlayerRecord makePlayer(const char* userId, int32_t total) {
    PlayerRecord player;
    std::memset(&player, 0, sizeof player);
    // Copying one byte less than the field keeps the zero from memset as terminator, so a user-ID
    // that is too long is cut short.
    std::strncpy(player.userId, userId, sizeof player.userId - 1);
    player.total = total;
    return player;
}

QuestionRecord makeQuestion(int16_t number, const char* question, const char* answer) {
    QuestionRecord record;
    std::memset(&record, 0, sizeof record);
    record.number = number;
    std::strncpy(record.question, question, sizeof record.question - 1);
    std::strncpy(record.answer, answer, sizeof record.answer - 1);
    return record;
}

void createPlayerFile(const std::string& path) {
    std::string cause;
    // The leading :: picks the global function of the same name. A failed assertion returns from
    // this helper only; the calling test runs on.
    ASSERT_TRUE(::createPlayerFile(path, cause)) << cause;
}

void createQuestionFile(const std::string& path) {
    std::string cause;
    ASSERT_TRUE(::createQuestionFile(path, cause)) << cause;
}

}  // namespace keyedtest
