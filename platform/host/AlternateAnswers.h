// Internal to libbbshost: the host's side of the alternate answers (questionAlternate and
// dropQuestionAlternates in BbsHost.h): the alternates file of the data directory, opened at
// the first lookup, and the alternates of each room's last question looked up.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/host/QuestionAlternates.h"

namespace host::detail {

class AlternateAnswers {
public:
    AlternateAnswers() = default;
    ~AlternateAnswers();
    AlternateAnswers(const AlternateAnswers&) = delete;
    AlternateAnswers& operator=(const AlternateAnswers&) = delete;

    // The alternates of a room's question while it reads `question` and `answer`; none when
    // the file is missing or refuses (the first refusal is kept for the operator).
    const std::vector<std::string>& lookUp(int room, int number, const std::string& question,
                                           const std::string& answer);
    void drop(int room, int number);

    // The line for the operator, once, when the file refused; empty otherwise. Taking it clears it.
    std::string takeReport();

    std::string text;  // questionAlternate's result

private:
    struct Looked {
        bool valid = false;
        int number = 0;
        std::string question;
        std::string answer;
        std::vector<std::string> alternates;
    };

    bool open();
    void refused(const std::string& cause);

    alternates::AlternatesFile* file_ = nullptr;
    std::array<Looked, 10> rooms_;  // by room
    bool told_ = false;
    std::string report_;
};

// The alternate answers of the running host, made at their first use; the host's start and
// shutdown end them.
AlternateAnswers& alternateAnswers();
void closeAlternateAnswers();

}  // namespace host::detail
