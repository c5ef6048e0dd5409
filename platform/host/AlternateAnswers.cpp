// The alternate answers as host services: looked up when a lenient room judges a line, once per
// question put (the looked-up list is kept for the room until its question changes).
#include "platform/host/AlternateAnswers.h"

#include <utility>

#include "platform/host/HostState.h"

namespace host::detail {

// Finds a question's alternates in a file opened on demand and remembers one result per room, so
// asking for the next index does not read the file again. questionAlternate goes through lookUp,
// which opens and reads; dropQuestionAlternates clears the remembered entry and then the file's.
// Trouble takes a path of its own: refused stores a single line, and tellReport passes it to the
// console after the lookup or drop.
AlternateAnswers::~AlternateAnswers() {
    alternates::closeAlternatesFile(file_);
}

bool AlternateAnswers::open() {
    if (file_ != nullptr) return true;
    std::string cause;
    file_ = alternates::openAlternatesFile(alternates::ALTERNATES_FILE_NAME, false, cause);
    // A null file with an empty cause is not reported. file_ stays null, so the next call tries to
    // open it again.
    if (file_ == nullptr && !cause.empty()) refused(cause);
    return file_ != nullptr;
}

void AlternateAnswers::refused(const std::string& cause) {
    // told_ stays set after takeReport, so later refusals add no further line.
    if (told_) return;
    told_ = true;
    report_ = cause + "; rooms judge by the questions' own answers meanwhile";
}

const std::vector<std::string>& AlternateAnswers::lookUp(int room, int number,
                                                         const std::string& question,
                                                         const std::string& answer) {
    static const std::vector<std::string> none;
    if (room < 0 || room >= static_cast<int>(rooms_.size())) return none;
    Looked& looked = rooms_[static_cast<std::size_t>(room)];
    if (looked.valid && looked.number == number && looked.question == question &&
        looked.answer == answer)
        return looked.alternates;
    // Marked valid before the file is tried: when open fails, the empty list stands until the
    // question changes. Only a refused read clears the mark, so that the next call reads again.
    looked = {true, number, question, answer, {}};
    std::string cause;
    if (open() && !alternates::readAlternates(file_, room, number, question, answer,
                                              looked.alternates, cause)) {
        refused(cause);
        looked.valid = false;
    }
    return looked.alternates;
}

void AlternateAnswers::drop(int room, int number) {
    if (room < 0 || room >= static_cast<int>(rooms_.size())) return;
    rooms_[static_cast<std::size_t>(room)].valid = false;
    std::string cause;
    if (open() && !alternates::dropAlternates(file_, room, {number}, cause)) refused(cause);
}

std::string AlternateAnswers::takeReport() {
    return std::exchange(report_, {});
}

AlternateAnswers& alternateAnswers() {
    HostState& s = state();
    if (!s.alternates) s.alternates = std::make_shared<AlternateAnswers>();
    return *s.alternates;
}

void closeAlternateAnswers() {
    state().alternates.reset();
}

namespace {

void tellReport(AlternateAnswers& answers) {
    if (const std::string report = answers.takeReport(); !report.empty() && state().environment)
        state().environment->console(report);
}

}  // namespace

}  // namespace host::detail

const char* questionAlternate(int16_t room, int16_t number, const char* question,
                              const char* answer, int16_t index) {
    if (question == nullptr || answer == nullptr || index < 0) return nullptr;
    host::detail::AlternateAnswers& answers = host::detail::alternateAnswers();
    const std::vector<std::string>& found = answers.lookUp(room, number, question, answer);
    host::detail::tellReport(answers);
    if (static_cast<std::size_t>(index) >= found.size()) return nullptr;
    // The caller's pointer refers to this copy, because a later lookUp may replace the list. With
    // two alternates, indexes 0 and 1 give texts and 2 gives null.
    answers.text = found[static_cast<std::size_t>(index)];
    return answers.text.c_str();
}

void dropQuestionAlternates(int16_t room, int16_t number) {
    host::detail::AlternateAnswers& answers = host::detail::alternateAnswers();
    answers.drop(room, number);
    host::detail::tellReport(answers);
}
