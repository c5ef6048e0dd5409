// Reading and appending a room's question file for the question tools. The keyed layer's
// failure handler is replaced for the time of a call, so that a failure becomes the call's
// cause.
#include "questions/RoomQuestions.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "records/QuestionFile.h"
#include "records/QuizFiles.h"

namespace fs = std::filesystem;

namespace packs {
namespace {

// One call's open question file, and what the keyed layer reported failing during the call.
// The layer's failure handler is a plain routine: while the room is open it is pointed at this
// call's record of the failure, and put back when the room closes.
class OpenRoom {
public:
    OpenRoom(const std::string& dir, int room) : path_(roomFilePath(dir, room)) {
        current_ = this;
        keyed::setFailureHandler(recordFailure);
        file_ = keyed::open(path_.c_str(), QUESTION_RECORD_LENGTH);
    }
    ~OpenRoom() {
        keyed::close(file_);
        keyed::setFailureHandler(nullptr);
        current_ = nullptr;
    }
    OpenRoom(const OpenRoom&) = delete;
    OpenRoom& operator=(const OpenRoom&) = delete;

    bool ready(std::string& cause) const {
        if (file_ != nullptr) return true;
        cause = failed_ ? failure_ : path_ + ": no such question file (bbshost init makes them)";
        return false;
    }
    // True when the layer failed during the call, with its cause in `cause`.
    bool failed(std::string& cause) const {
        if (failed_) cause = failure_;
        return failed_;
    }
    bool failed() const { return failed_; }

private:
    static void recordFailure(const char* operation, int16_t status, const char* fileName) {
        OpenRoom& room = *current_;
        room.failed_ = true;
        room.failure_ = std::string(fileName) + ": the keyed layer's " + operation +
                        " failed with status " + std::to_string(status);
        if (const std::string why = keyed::lastFailureCause(); !why.empty())
            room.failure_ += " (" + why + ")";
    }

    static inline OpenRoom* current_ = nullptr;  // the room of the call under way
    std::string path_;
    keyed::KeyedFile file_ = nullptr;
    bool failed_ = false;
    std::string failure_;  // what failed, when failed_
};

}  // namespace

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
        questions.push_back({int16_t(record.number),
                             std::string(fieldText(record.question, sizeof record.question))});
        if (answers) answers->emplace_back(fieldText(record.answer, sizeof record.answer));
    }
    return !file.failed(cause);
}

int appendRoomQuestions(const std::string& dir, int room,
                        const std::vector<const PackEntry*>& entries,
                        const std::function<void(int number)>& storing, std::string& cause) {
    OpenRoom file(dir, room);
    if (!file.ready(cause)) return 0;
    if (!keyed::beginTransaction()) {
        file.failed(cause);
        return 0;
    }
    const int first = highestQuestionNumber() + 1;
    const int count = std::min(static_cast<int>(entries.size()), questionNumbersLeft(first - 1));
    for (int i = 0; i < count && !file.failed(); ++i) {
        const PackEntry& entry = *entries[static_cast<std::size_t>(i)];
        const QuestionRecord record = newQuestionRecord(first + i, entry.question, entry.answer);
        if (keyed::insert(&record)) storing(first + i);
    }
    if (!file.failed() && keyed::endTransaction()) return count;
    keyed::abortTransaction();
    file.failed(cause);
    return 0;
}

}  // namespace packs
