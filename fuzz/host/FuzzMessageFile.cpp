// Fuzzes the message file parser with arbitrary file contents: it must accept or refuse with a
// line inside the file, and every accepted entry must satisfy the checks the parser promises.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/host/MessageFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    MessageFile file;
    host::MessageFileError error;
    if (!host::parseMessageFile(text, "FUZZ.MCV", file, error)) {
        int lines = 1;
        for (char c : text) lines += c == '\n';
        if (error.line < 1 || error.line > lines || error.reason.empty()) std::abort();
        return 0;
    }
    for (const auto& [number, entry] : file.entries) {
        if (number != entry.number || number < 0) std::abort();
        if (entry.kind == host::EntryKind::Number &&
            (entry.min > entry.max || entry.numberValue < entry.min ||
             entry.numberValue > entry.max))
            std::abort();
        if (entry.kind == host::EntryKind::YesNo && entry.numberValue != 0 &&
            entry.numberValue != 1)
            std::abort();
        if (entry.value.find('\n') != std::string::npos ||
            entry.value.find('\0') != std::string::npos)
            std::abort();
    }
    return 0;
}
