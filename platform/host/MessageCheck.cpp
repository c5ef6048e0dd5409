// A parsed message file measured against the entries a module reads: the first mismatch comes
// back as the parser's faults do, with the file, the line and the reason.
#include <string>

#include "platform/host/Formatter.h"
#include "platform/host/MessageFile.h"

namespace host {
namespace {

std::string described(const MessageEntry& entry) {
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

// Why an entry of the right kind does not meet what the module needs of it (its EntrySpec); empty
// when it does.
std::string misfit(const MessageEntry& entry, const EntrySpec& spec) {
    if (entry.kind == EntryKind::Number && (entry.min < spec.min || entry.max > spec.max))
        return described(entry) + " allows " + std::to_string(entry.min) + " to " +
               std::to_string(entry.max) + ", but the module takes only " +
               std::to_string(spec.min) + " to " + std::to_string(spec.max);
    if (entry.kind != EntryKind::Message) return {};
    std::string kinds, problem;
    if (!formatArgumentKinds(entry.value.c_str(), kinds, problem))
        return described(entry) + ": " + problem + " (write %% for a percent sign)";
    const std::string passed = spec.arguments != nullptr ? spec.arguments : "";
    if (kinds.size() <= passed.size() && passed.compare(0, kinds.size(), kinds) == 0) return {};
    return described(entry) + " has conversions for " + argumentWords(kinds) +
           ", but the module passes " + argumentWords(passed);
}

// The entry a spec's fallback makes, parsed as the file's own entries are; false with the reason.
bool fallbackEntry(const EntrySpec& spec, MessageEntry& entry, std::string& reason) {
    std::string text =
        std::to_string(spec.number) + " " + spec.name + " " + entryKindWord(spec.kind);
    if (spec.kind == EntryKind::Number)
        text += " " + std::to_string(spec.min) + " " + std::to_string(spec.max);
    text += " {" + std::string(spec.fallback) + "}";
    MessageFile parsed;
    MessageFileError error;
    if (!parseMessageFile(text, "the module's fallback", parsed, error)) {
        reason = "the module's fallback for entry " + std::to_string(spec.number) +
                 " does not parse: " + error.reason;
        return false;
    }
    entry = parsed.entries.begin()->second;
    entry.line = 0;
    if (std::string why = misfit(entry, spec); !why.empty()) {
        reason = "the module's fallback: " + why;
        return false;
    }
    return true;
}

}  // namespace

bool checkMessageFile(MessageFile& file, const EntrySpec* specs, int count,
                      MessageFileError& error) {
    auto refuse = [&](int line, std::string reason) {
        error = MessageFileError{file.fileName, line, std::move(reason)};
        return false;
    };
    for (int i = 0; i < count; ++i) {
        const EntrySpec& spec = specs[i];
        auto found = file.entries.find(spec.number);
        if (found == file.entries.end()) {
            if (spec.fallback == nullptr)
                return refuse(0, "entry " + std::to_string(spec.number) + " (" + spec.name +
                                     ") is missing (the module needs it as " +
                                     entryKindWord(spec.kind) + ")");
            MessageEntry made;
            std::string reason;
            if (!fallbackEntry(spec, made, reason)) return refuse(0, reason);
            found = file.entries.emplace(spec.number, std::move(made)).first;
        }
        const MessageEntry& entry = found->second;
        if (entry.kind != spec.kind)
            return refuse(entry.line, described(entry) + " is " + entryKindWord(entry.kind) +
                                          ", but the module reads it as " +
                                          entryKindWord(spec.kind));
        if (std::string why = misfit(entry, spec); !why.empty()) return refuse(entry.line, why);
    }
    return true;
}

}  // namespace host
