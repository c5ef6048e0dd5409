// Each value located by the host's message file parser in the text as it stands after the
// values before it were set, then the whole text written back atomically and durably.
#include "board/admin/MessageFileEdit.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "platform/host/HostCore.h"
#include "platform/keyed/DurableFile.h"
#include "records/MessageTable.h"

namespace server {
namespace {

// The value as the grammar reads it back: braces and backslashes escaped.
std::string escapedValue(const std::string& value) {
    std::string out;
    for (char c : value) {
        if (c == '{' || c == '}' || c == '\\') out += '\\';
        out += c;
    }
    return out;
}

// "120 DRAWMODE  text       {fresh}": the entry laid out as the shipped file lays them out.
std::string entryLine(int16_t number, const std::string& value) {
    const EntrySpec* spec = findEntrySpec(number);
    std::string numberText = std::to_string(number);
    std::string name = spec != nullptr ? spec->name : "TEXT";
    numberText.resize(std::max<std::size_t>(numberText.size() + 1, 4), ' ');
    name.resize(std::max<std::size_t>(name.size() + 1, 10), ' ');
    return numberText + name + "text       {" + escapedValue(value) + "}\n";
}

}  // namespace

bool setMessageTexts(const std::string& path,
                     const std::vector<std::pair<int16_t, std::string>>& values,
                     std::string& cause) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    if (!in) {
        cause = path + ": cannot be read";
        return false;
    }
    std::string text = content.str();
    for (const auto& [number, value] : values) {
        bool found = false;
        std::size_t begin = 0, end = 0;
        if (!host::locateMessageValue(text, path, number, found, begin, end, cause)) return false;
        if (found) {
            text.replace(begin, end - begin, escapedValue(value));
            continue;
        }
        if (!text.empty() && text.back() != '\n') text += '\n';
        text += entryLine(number, value);
    }
    return keyed::writeFileDurably(path, text, keyed::ExistingFile::Replace, cause);
}

}  // namespace server
