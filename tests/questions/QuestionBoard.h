// A board's data directory as the question commands' tests need it: the configuration and the
// ten empty question files, with the records of a room read straight through the keyed layer.
#pragma once

#include <fstream>
#include <stdexcept>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "board/BoardConfig.h"
#include "platform/keyed/KeyedFile.h"
#include "records/QuizFiles.h"
#include "tests/support/TempFolder.h"

namespace questionstest {

inline void quietHandler(const char*, int16_t, const char*) {}

class QuestionBoard : public testsupport::TempFolder {
public:
    QuestionBoard() : TempFolder("qz-questions") {
        std::ofstream(path("bbshost.toml")) << server::defaultBoardConfigText("QZMOOT.so");
        const std::vector<keyed::KeySpec> keys(std::begin(QUESTION_FILE_KEYS),
                                               std::end(QUESTION_FILE_KEYS));
        std::string cause;
        for (int room = 0; room < ROOM_COUNT; ++room)
            if (!keyed::createFile(path(questionFileName(room)).string(), QUESTION_RECORD_LENGTH,
                                   keys, cause))
                throw std::runtime_error(cause);
    }

    std::string dir() const { return root().string(); }

    std::string write(const std::string& name, const std::string& text) const {
        std::ofstream(path(name), std::ios::binary) << text;
        return path(name).string();
    }

    // Every record of a room, in number order: (number, question, answer).
    std::vector<std::tuple<int, std::string, std::string>> records(int room) const {
        keyed::setFailureHandler(quietHandler);
        keyed::KeyedFile file =
            keyed::open(path(questionFileName(room)).c_str(), QUESTION_RECORD_LENGTH);
        std::vector<std::tuple<int, std::string, std::string>> all;
        QuestionRecord record{};
        for (int16_t op = keyed::OP_GET_FIRST; keyed::obtain(&record, nullptr, 0, op);
             op = keyed::OP_GET_NEXT)
            all.emplace_back(int16_t(record.number), record.question, record.answer);
        keyed::close(file);
        keyed::setFailureHandler(nullptr);
        return all;
    }

    std::vector<std::pair<std::string, std::string>> questions(int room) const {
        std::vector<std::pair<std::string, std::string>> pairs;
        for (const auto& [number, question, answer] : records(room))
            pairs.emplace_back(question, answer);
        return pairs;
    }
};

}  // namespace questionstest
