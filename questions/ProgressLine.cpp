// The count line, redrawn or one per step.
#include "questions/ProgressLine.h"

#include <unistd.h>

namespace packs {

// A redrawn count needs a terminal, so out_ stays null when there is none and show does nothing.
// noteOut_ keeps the stream in either case, so notes still come out in a log or pipe.
ProgressLine::ProgressLine(std::string what, long total, ProgressStyle style, FILE* out)
    : what_(std::move(what)),
      total_(total),
      style_(style),
      out_(style == ProgressStyle::EveryStep || isatty(fileno(out)) ? out : nullptr),
      noteOut_(out) {}

ProgressLine::~ProgressLine() {
    clearDrawn();
    if (out_ != nullptr) std::fflush(out_);
}

// Does nothing unless a count is on the screen, so note and the destructor may both call it. The
// carriage return and erase sequence keep a short note from leaving the tail of a longer count
// behind it.
void ProgressLine::clearDrawn() {
    if (out_ == nullptr || !shown_ || style_ != ProgressStyle::Redrawn) return;
    std::fprintf(out_, "\r\033[K");
    shown_ = false;
}

void ProgressLine::note(const std::string& line) {
    clearDrawn();
    std::fprintf(noteOut_, "%s\n", line.c_str());
    std::fflush(noteOut_);
}

void ProgressLine::show(long done) {
    if (out_ == nullptr) return;
    if (style_ == ProgressStyle::EveryStep) {
        std::fprintf(out_, "%s %ld of %ld\n", what_.c_str(), done, total_);
        std::fflush(out_);
        return;
    }
    const auto now = std::chrono::steady_clock::now();
    // The first count and the final one skip the 100 ms limit, so the line ends on the full total.
    if (shown_ && done != total_ && now - last_ < std::chrono::milliseconds(100)) return;
    last_ = now;
    shown_ = true;
    std::fprintf(out_, "\r  %s %ld of %ld", what_.c_str(), done, total_);
    std::fflush(out_);
}

}  // namespace packs
