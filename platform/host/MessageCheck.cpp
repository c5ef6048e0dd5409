// checkMessages: the current message block measured against the entries a module reads, at
// start-up, with the first mismatch reported as the loader reports a malformed file.
#include <string>

#include "platform/host/Formatter.h"
#include "platform/host/HostState.h"
#include "platform/host/MessageFile.h"

namespace {

[[noreturn]] void refuse(const MessageFile& file, int line, const std::string& reason) {
    host::detail::reportFatal("Message file error: " +
                              host::MessageFileError{file.fileName, line, reason}.text());
}

std::string described(const host::MessageEntry& entry) {
    return "entry " + std::to_string(entry.number) + " (" + entry.name + ")";
}

// "number, number, text" for "dds"; "nothing" for "".
std::string argumentWords(const std::string& kinds) {
    if (kinds.empty()) return "nothing";
    std::string words;
    for (char kind : kinds) {
        if (!words.empty()) words += ", ";
        words += kind == 's' ? "text" : "number";
    }
    return words;
}

// Why an entry of the right kind does not do for the spec; empty when it does.
std::string misfit(const host::MessageEntry& entry, const EntrySpec& spec) {
    if (entry.kind == EntryKind::Number && (entry.min < spec.min || entry.max > spec.max))
        return described(entry) + " allows " + std::to_string(entry.min) + " to " +
               std::to_string(entry.max) + ", but the module takes only " +
               std::to_string(spec.min) + " to " + std::to_string(spec.max);
    if (entry.kind != EntryKind::Message) return {};
    std::string kinds, problem;
    if (!host::formatArgumentKinds(entry.value.c_str(), kinds, problem))
        return described(entry) + ": " + problem + " (write %% for a percent sign)";
    const std::string passed = spec.arguments != nullptr ? spec.arguments : "";
    if (kinds.size() <= passed.size() && passed.compare(0, kinds.size(), kinds) == 0) return {};
    return described(entry) + " has conversions for " + argumentWords(kinds) +
           ", but the module passes " + argumentWords(passed);
}

// The entry a spec's fallback makes, parsed as the file's own entries are.
host::MessageEntry fallbackEntry(const MessageFile& block, const EntrySpec& spec) {
    std::string text =
        std::to_string(spec.number) + " " + spec.name + " " + host::entryKindWord(spec.kind);
    if (spec.kind == EntryKind::Number)
        text += " " + std::to_string(spec.min) + " " + std::to_string(spec.max);
    text += " {" + std::string(spec.fallback) + "}";
    MessageFile parsed;
    host::MessageFileError error;
    if (!host::parseMessageFile(text, "the module's fallback", parsed, error))
        refuse(block, 0,
               "the module's fallback for entry " + std::to_string(spec.number) +
                   " does not parse: " + error.reason);
    host::MessageEntry entry = parsed.entries.begin()->second;
    entry.line = 0;
    return entry;
}

}  // namespace

void checkMessages(const EntrySpec* specs, int count) {
    MessageFile* block = host::detail::state().messages.current;
    if (block == nullptr) host::detail::reportFatal("checkMessages: no message file is current");
    for (int i = 0; i < count; ++i) {
        const EntrySpec& spec = specs[i];
        auto found = block->entries.find(spec.number);
        if (found == block->entries.end()) {
            if (spec.fallback == nullptr)
                refuse(*block, 0,
                       "entry " + std::to_string(spec.number) + " (" + spec.name +
                           ") is missing (the module needs it as " +
                           host::entryKindWord(spec.kind) + ")");
            host::MessageEntry made = fallbackEntry(*block, spec);
            if (made.kind == spec.kind)
                if (std::string why = misfit(made, spec); !why.empty())
                    refuse(*block, 0, "the module's fallback: " + why);
            found = block->entries.emplace(spec.number, std::move(made)).first;
        }
        const host::MessageEntry& entry = found->second;
        if (entry.kind != spec.kind)
            refuse(*block, entry.line,
                   described(entry) + " is " + host::entryKindWord(entry.kind) +
                       ", but the module reads it as " + host::entryKindWord(spec.kind));
        if (std::string why = misfit(entry, spec); !why.empty()) refuse(*block, entry.line, why);
    }
}
