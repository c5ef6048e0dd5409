// A count line for long runs, redrawn in place on a terminal ("storing 1200 of 5000") and
// silent when standard error is not a terminal, so logs and pipes get only the results.
#pragma once

#include <chrono>
#include <cstdio>
#include <string>

namespace packs {

class ProgressLine {
public:
    // `what` is the verb of the line, e.g. "storing"; `total` the count the run will reach.
    ProgressLine(std::string what, long total, FILE* out = stderr);
    ~ProgressLine();  // clears the line

    // Redraws the line with `done` of the total, at most ten times a second.
    void show(long done);

private:
    std::string what_;
    long total_;
    FILE* out_;
    bool shown_ = false;
    std::chrono::steady_clock::time_point last_{};
};

}  // namespace packs
