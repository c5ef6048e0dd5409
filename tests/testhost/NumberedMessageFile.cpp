// The test host's message files: the real file's options as they are (or overridden) and each
// message replaced by a text that prints its own number and arguments.
#include "tests/testhost/NumberedMessageFile.h"

#include "records/MessageTable.h"
#include "tests/testhost/MessageSignatures.h"

namespace testhost {

namespace {

// Makes a value fit between the braces of a message file. Braces would end or open a value, so
// they get a backslash, and so does the backslash itself to keep the two apart: a{b becomes a\{b.
// ESC is written as \e and CR as a line feed.
std::string escapedValue(const std::string& value) {
    std::string out;
    for (char c : value) {
        switch (c) {
        case '\x1b':
            out += "\\e";
            break;
        case '{':
            out += "\\{";
            break;
        case '}':
            out += "\\}";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\r':
            out += '\n';
            break;
        default:
            out += c;
        }
    }
    return out;
}

}  // namespace

// For a message with arguments "sd" this gives the start byte, the number, a separator, %s, a
// separator, %d and the end byte. A number without a signature gets the number alone between the
// frame bytes.
std::string numberedMessageText(int number) {
    std::string text(1, MSG_START);
    text += std::to_string(number);
    auto found = messageSignatures().find(number);
    if (found != messageSignatures().end())
        for (char kind : found->second) {
            text += MSG_SEPARATOR;
            text += kind == 's' ? "%s" : "%d";
        }
    text += MSG_END;
    return text;
}

// Writes one entry per line, in the order of the map. Only number options carry a range: limits 1
// and 9 with value 5 end the line in 1 9 {5}.
std::string writeMessageFile(const MessageFile& file) {
    std::string out = "# Test message file made by the test host.\n";
    for (const auto& [number, entry] : file.entries) {
        out += std::to_string(number) + " " + (entry.name.empty() ? "OPTION" : entry.name) + " " +
               host::entryKindWord(entry.kind);
        if (entry.kind == host::EntryKind::Number)
            out += " " + std::to_string(entry.min) + " " + std::to_string(entry.max);
        out += " {" + escapedValue(entry.value) + "}\n";
    }
    return out;
}

// Works on a copy, so the file passed in stays as it was. The option values come after the
// numbering and therefore win over a numbered text.
MessageFile testMessageFile(const MessageFile& file, const std::map<int, std::string>& optionValues,
                            bool numbered) {
    MessageFile result = file;
    if (numbered)
        for (auto& [number, entry] : result.entries)
            if (entry.kind == host::EntryKind::Message) entry.value = numberedMessageText(number);
    for (const auto& [number, value] : optionValues) {
        // Entries are keyed by 16-bit numbers, so an option number must fit in that range.
        auto key = static_cast<int16_t>(number);
        auto found = result.entries.find(key);
        if (found == result.entries.end()) {
            // An option the file lacks takes its name, kind and limits from the module's table;
            // one unknown there too becomes a text named after its number, such as OPTION99.
            const EntrySpec* spec = findEntrySpec(key);
            host::MessageEntry added{};
            added.number = key;
            added.name = spec != nullptr ? spec->name : "OPTION" + std::to_string(number);
            added.kind = spec != nullptr ? spec->kind : host::EntryKind::Text;
            added.min = spec != nullptr ? spec->min : 0;
            added.max = spec != nullptr ? spec->max : 0;
            // Points at the new entry, so the assignment below serves both added and existing
            // ones.
            found = result.entries.emplace(key, added).first;
        }
        found->second.value = value;
    }
    return result;
}

}  // namespace testhost
