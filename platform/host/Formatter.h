// The printf-like renderer behind formatMessage, formatText, formatScratch and fatalError: the
// conversions %d %i %u %x %X %c %s with flags (- + space 0 #), width and precision, and %%,
// over 16-bit numbers and texts. Never reads past its arguments, never writes past its sink.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/host/BbsHost.h"

namespace host {

// Shown where a conversion has no argument or an argument of the other kind.
inline constexpr char FORMAT_PLACEHOLDER[] = "<?>";

// A bounded, always NUL-terminated text under construction. Output past the capacity is cut
// and `truncated` set.
class TextSink {
public:
    TextSink(char* data, std::size_t capacity);  // capacity includes the terminator; at least 1
    void put(char c);
    void put(const char* text, std::size_t length);
    void repeat(char c, std::size_t count);
    std::size_t length() const { return length_; }
    bool truncated() const { return truncated_; }
    void setLength(std::size_t length);  // cuts back to an earlier length

private:
    std::size_t fit(std::size_t wanted);  // how much of `wanted` still fits; marks a cut

    char* data_;
    std::size_t capacity_;
    std::size_t length_ = 0;
    bool truncated_ = false;
};

// Appends `format` filled from `args` (count of them) to the sink.
void renderFormat(const char* format, const FormatArg* args, int count, TextSink& sink);

// The argument kinds a format's conversions consume, in order: 'd' for a number (%d %i %u %x
// %X %c), 's' for a text (%s). Returns false with `problem` set when the format holds a
// conversion that the renderer does not know (it would print it as typed).
bool formatArgumentKinds(const char* format, std::string& kinds, std::string& problem);

}  // namespace host
