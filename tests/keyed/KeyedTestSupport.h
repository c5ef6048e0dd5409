// Helpers shared by the keyed-file tests: a temporary folder, a failure handler that records
// instead of exiting, and player and question records made from plain values.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/keyed/KeyedFile.h"
#include "records/QuizFiles.h"
#include "tests/support/TempFolder.h"

namespace keyedtest {

// A failure the handler was told of.
struct Failure {
    std::string operation;
    int16_t status;
    std::string fileName;
};

// Failures since the last clearFailures(); filled by recordingHandler.
std::vector<Failure>& failures();
void clearFailures();
void recordingHandler(const char* operation, int16_t status, const char* fileName);

// A fresh folder under the system's temporary folder, removed with its contents at the end.
class TempDir : public testsupport::TempFolder {
public:
    TempDir() : TempFolder("keyed-test") {}
};

PlayerRecord makePlayer(const char* userId, int32_t total);
QuestionRecord makeQuestion(int16_t number, const char* question, const char* answer);

// Creates a quiz file with the keys of records/QuizFiles.h; fails the test on error.
void createPlayerFile(const std::string& path);
void createQuestionFile(const std::string& path);

}  // namespace keyedtest
