// Reading and appending a room's question file for the question tools. The keyed layer's
// failure handler is replaced for the time of a call, so that a failure becomes a cause.
#include "questions/RoomQuestions.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "records/QuizFiles.h"

namespace fs = std::filesystem;

namespace packs {
namespace {

struct LayerFailure {
    bool failed = false;
    std::string text;
};
LayerFailure layerFailure;

void recordFailure(const char* operation, int16_t status, const char* fileName) {
    layerFailure.failed = true;
    layerFailure.text = std::string(fileName) + ": the keyed layer's " + operation +
                        " failed with status " + std::to_string(status);
    if (const std::string why = keyed::lastFailureCause(); !why.empty())
        layerFailure.text += " (" + why + ")";
}

// Holds the recording failure handler and an open question file for one call.
class OpenRoom {
public:
    OpenRoom(const std::string& dir, int room) : path_(roomFilePath(dir, room)) {
        layerFailure = {};
        keyed::setFailureHandler(recordFailure);
        file_ = keyed::open(path_.c_str(), QUESTION_RECORD_LENGTH);
    }
    ~OpenRoom() {
        keyed::close(file_);
        keyed::setFailureHandler(nullptr);
    }
    OpenRoom(const OpenRoom&) = delete;
    OpenRoom& operator=(const OpenRoom&) = delete;

    bool ready(std::string& cause) const {
        if (file_ != nullptr) return true;
        cause = layerFailure.failed ? layerFailure.text
                                    : path_ + ": no such question file (bbshost init makes them)";
        return false;
    }

private:
    std::string path_;
    keyed::KeyedFile file_ = nullptr;
};

std::string fieldText(const char* field, std::size_t size) {
    const void* end = std::memchr(field, '\0', size);
    return std::string(
        field, end ? static_cast<std::size_t>(static_cast<const char*>(end) - field) : size);
}

int highestNumber() {
    QuestionRecord last{};
    return keyed::obtain(&last, nullptr, QUESTION_KEY_NUMBER, GET_LAST) ? int16_t(last.number) : 0;
}

QuestionRecord makeRecord(int number, const PackEntry& entry) {
    QuestionRecord record;
    std::memset(&record, 0, sizeof record);
    record.number = static_cast<int16_t>(number);
    std::strncpy(record.question, entry.question.c_str(), sizeof record.question - 1);
    std::strncpy(record.answer, entry.answer.c_str(), sizeof record.answer - 1);
    return record;
}

}  // namespace

bool isBoardDirectory(const std::string& dir, std::string& cause) {
    if (fs::exists(fs::path(dir) / "bbshost.toml")) return true;
    cause = dir + " is not a board's data directory (no bbshost.toml; make one with bbshost init)";
    return false;
}

bool parseRoomNumber(const std::string& text, int& room) {
    if (text.size() != 1 || text[0] < '0' || text[0] > '9') return false;
    room = text[0] - '0';
    return true;
}

std::string roomFilePath(const std::string& dir, int room) {
    return (fs::path(dir) / questionFileName(room)).string();
}

bool readRoomQuestions(const std::string& dir, int room, std::vector<RoomQuestion>& questions,
                       std::vector<std::string>* answers, std::string& cause) {
    OpenRoom file(dir, room);
    if (!file.ready(cause)) return false;
    QuestionRecord record{};
    for (int16_t operation = keyed::OP_GET_FIRST;
         keyed::obtain(&record, nullptr, QUESTION_KEY_NUMBER, operation);
         operation = keyed::OP_GET_NEXT) {
        questions.push_back(
            {int16_t(record.number), fieldText(record.question, sizeof record.question)});
        if (answers) answers->push_back(fieldText(record.answer, sizeof record.answer));
    }
    if (layerFailure.failed) {
        cause = layerFailure.text;
        return false;
    }
    return true;
}

int roomLeft(int highest) {
    return std::max(HIGHEST_QUESTION_NUMBER - highest, 0);
}

int appendRoomQuestions(
    const std::string& dir, int room, const std::vector<const PackEntry*>& entries,
    const std::function<void(int number)>& storing, std::string& cause,
    const std::function<bool(int first, int count, std::string& cause)>& beforeCommit) {
    OpenRoom file(dir, room);
    if (!file.ready(cause)) return 0;
    if (!keyed::beginTransaction()) {
        cause = layerFailure.text;
        return 0;
    }
    const int first = highestNumber() + 1;
    const int count = std::min(static_cast<int>(entries.size()), roomLeft(first - 1));
    for (int i = 0; i < count && !layerFailure.failed; ++i) {
        const QuestionRecord record = makeRecord(first + i, *entries[static_cast<std::size_t>(i)]);
        if (keyed::insert(&record)) storing(first + i);
    }
    std::string refusal;
    const bool accepted =
        layerFailure.failed || !beforeCommit || beforeCommit(first, count, refusal);
    if (accepted && !layerFailure.failed && keyed::endTransaction()) return count;
    keyed::abortTransaction();
    cause = accepted ? layerFailure.text : refusal;
    return 0;
}

}  // namespace packs
