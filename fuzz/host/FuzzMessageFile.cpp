// Fuzzes the message file parser with arbitrary file contents: it must accept or refuse with a
// line inside the file, and every accepted entry must satisfy the checks the parser promises.
// An accepted file is then checked against the quiz's message table: a refusal names a line of
// the file (or none), and a file taken holds every entry of the table in the shape it declares.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/host/Formatter.h"
#include "platform/host/MessageFile.h"
#include "records/MessageTable.h"

namespace {

int lineCount(std::string_view text) {
    int lines = 1;
    for (char c : text) lines += c == '\n';
    return lines;
}

void checkAgainstTheTable(MessageFile& file, int lines) {
    host::MessageFileError error;
    if (!host::checkMessageFile(file, QZMOOT_ENTRIES, QZMOOT_ENTRY_COUNT, error)) {
        if (error.line < 0 || error.line > lines || error.reason.empty()) std::abort();
        return;
    }
    for (const EntrySpec& spec : QZMOOT_ENTRIES) {
        auto found = file.entries.find(spec.number);
        if (found == file.entries.end() || found->second.kind != spec.kind) std::abort();
        const host::MessageEntry& entry = found->second;
        if (spec.kind == EntryKind::Number && (entry.min < spec.min || entry.max > spec.max))
            std::abort();
        if (spec.kind != EntryKind::Message) continue;
        std::string kinds, problem;
        if (!host::formatArgumentKinds(entry.value.c_str(), kinds, problem)) std::abort();
        if (std::string(spec.arguments).rfind(kinds, 0) != 0) std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    MessageFile file;
    host::MessageFileError error;
    const int lines = lineCount(text);
    if (!host::parseMessageFile(text, "FUZZ.MCV", file, error)) {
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
    checkAgainstTheTable(file, lines);
    return 0;
}
