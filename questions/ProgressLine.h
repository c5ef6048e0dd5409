// A count line for long runs ("storing question 1200 of 5000"): redrawn in place on a terminal
// and silent when the output is not one, so logs and pipes get only the results; or, for a
// program that follows the run, one line for every step whatever the output is.
#pragma once

#include <chrono>
#include <cstdio>
#include <string>

namespace packs {

enum class ProgressStyle {
    Redrawn,    // on a terminal only, at most ten times a second
    EveryStep,  // a line of its own for each step
};

class ProgressLine {
public:
    // `what` names the step, e.g. "storing question"; `total` the count the run will reach.
    ProgressLine(std::string what, long total, ProgressStyle style = ProgressStyle::Redrawn,
                 FILE* out = stderr);
    ~ProgressLine();  // clears a redrawn line

    // Shows that `done` of the total are done.
    void show(long done);

    // Writes a line of its own (without its line end) where the count line stands, which the
    // next show draws again; on any output, terminal or not.
    void note(const std::string& line);

private:
    void clearDrawn();  // takes a redrawn count line off the screen

    std::string what_;
    long total_;
    ProgressStyle style_;
    FILE* out_;      // null: no count is shown
    FILE* noteOut_;  // where notes go
    bool shown_ = false;
    std::chrono::steady_clock::time_point last_{};
};

}  // namespace packs
