// Fuzzes the formatter: the input is a format text, then after a NUL byte a list of arguments
// (a kind byte, then two bytes of a number or a NUL-terminated text). Rendering into a small
// sink must never read or write out of bounds, and must keep the sink terminated.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/host/Formatter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* bytes = reinterpret_cast<const char*>(data);
    const char* formatEnd = static_cast<const char*>(std::memchr(bytes, '\0', size));
    std::string format(bytes, formatEnd != nullptr ? formatEnd : bytes + size);
    std::vector<std::string> texts;
    std::vector<FormatArg> args;
    texts.reserve(size);
    for (size_t pos = formatEnd != nullptr ? formatEnd - bytes + 1 : size;
         pos < size && args.size() < 32;) {
        uint8_t kind = data[pos++];
        if (kind & 1) {
            const char* start = bytes + pos;
            const char* end = static_cast<const char*>(std::memchr(start, '\0', size - pos));
            texts.emplace_back(start, end != nullptr ? end : bytes + size);
            pos += texts.back().size() + 1;
            args.push_back({FormatArg::Text, 0, texts.back().c_str()});
        } else {
            uint16_t value = 0;
            if (pos + 2 <= size) std::memcpy(&value, data + pos, 2);
            pos += 2;
            args.push_back({FormatArg::Number, static_cast<int16_t>(value), nullptr});
        }
    }
    // An exactly-sized heap sink, so that ASan sees a write one past it.
    const size_t capacity = 1 + (size % 97);
    std::vector<char> sink(capacity);
    host::TextSink out(sink.data(), capacity);
    host::renderFormat(format.c_str(), args.data(), static_cast<int>(args.size()), out);
    if (out.length() >= capacity || sink[out.length()] != '\0') std::abort();
    std::string kinds, problem;
    host::formatArgumentKinds(format.c_str(), kinds, problem);
    return 0;
}
