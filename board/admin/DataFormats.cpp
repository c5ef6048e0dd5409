// The start's check of the data directory's file formats; see DataFormats.h.
#include "board/admin/DataFormats.h"

#include "platform/host/QuestionHealth.h"
#include "platform/keyed/KeyedFile.h"
#include "records/QuizFiles.h"

namespace server {
namespace {

// Tests the quiz files in table order, then the question-health file, and stops at the first
// unreadable one, so `cause` names a single problem followed by this advice.
constexpr const char* NEWER_FORMAT_ADVICE =
    "Run the version of the board that wrote it, or restore a backup made with this one";

}  // namespace

bool checkDataFormats(std::string& cause) {
    std::string why;
    for (const QuizFile& file : QUIZ_FILES) {
        if (!keyed::readableFormat(file.name, why)) {
            cause = std::string(file.name) + ": " + why + ". " + NEWER_FORMAT_ADVICE;
            return false;
        }
    }
    if (!health::readableFormat(health::HEALTH_FILE_NAME, why)) {
        // Here `why` stands without a file name before it, unlike in the loop.
        cause = why + ". " + NEWER_FORMAT_ADVICE;
        return false;
    }
    return true;
}

}  // namespace server
