// The redrawn count line.
#include "platform/server/questions/ProgressLine.h"

#include <unistd.h>

namespace packs {

// Keeps the stream only when it is a terminal; otherwise the null `out_` makes show and the
// destructor do nothing.
ProgressLine::ProgressLine(std::string what, long total, FILE* out)
    : what_(std::move(what)), total_(total), out_(isatty(fileno(out)) ? out : nullptr) {}

ProgressLine::~ProgressLine() {
    if (out_ != nullptr && shown_) std::fprintf(out_, "\r\033[K");
    if (out_ != nullptr) std::fflush(out_);
}

void ProgressLine::show(long done) {
    if (out_ == nullptr) return;
    const auto now = std::chrono::steady_clock::now();
    // The first count and the final one skip the time limit, so the full total is drawn.
    if (shown_ && done != total_ && now - last_ < std::chrono::milliseconds(100)) return;
    last_ = now;
    shown_ = true;
    std::fprintf(out_, "\r  %s %ld of %ld", what_.c_str(), done, total_);
    std::fflush(out_);
}

}  // namespace packs
