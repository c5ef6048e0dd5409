// Key descriptions as keyfile reads and shows them: offset:length:type[:dup][:fold].
#include "keyfile/KeySpecText.h"

#include <cstdlib>
#include <sstream>
#include <vector>

#include "platform/keyed/KeyedFile.h"

namespace keyfile {
namespace {

// Converts key descriptions between text and keyed::KeySpec. parseKeySpec splits the text at its
// colons, then checks the numbers, the type name and the flags in that order, stopping at the
// first fault with a reason for the user. keySpecText writes the same form back, with dup before
// fold.
std::vector<std::string> splitAtColons(const std::string& text) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, ':')) parts.push_back(part);
    // getline gives no empty part after a final colon. Without this one, "0:2:int16:" would pass
    // as three parts; with it, the empty fourth part is refused as an unknown flag.
    if (!text.empty() && text.back() == ':') parts.emplace_back();
    return parts;
}

}  // namespace

bool parseNumber(const std::string& text, long low, long high, long& value) {
    // Eighteen digits fit a 64-bit long, so strtol cannot overflow there. The digit test below
    // also refuses signs and spaces, which strtol would accept.
    if (text.empty() || text.size() > 18) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    value = std::strtol(text.c_str(), nullptr, 10);
    return value >= low && value <= high;
}

// The key is overwritten before its type and flags are checked, so after a false return its
// contents must not be used.
bool parseKeySpec(const std::string& text, keyed::KeySpec& key, std::string& cause) {
    const std::vector<std::string> parts = splitAtColons(text);
    if (parts.size() < 3 || parts.size() > 5) {
        cause = "a key is offset:length:type[:dup][:fold], not \"" + text + "\"";
        return false;
    }
    long offset = 0, length = 0;
    if (!parseNumber(parts[0], 0, INT16_MAX, offset) ||
        !parseNumber(parts[1], 1, INT16_MAX, length)) {
        cause = "the offset and length of key \"" + text +
                "\" must be numbers (offset 0.., length 1..)";
        return false;
    }
    key = keyed::KeySpec{static_cast<std::size_t>(offset), static_cast<std::size_t>(length),
                         keyed::KeyType::Int16, false, false};
    if (!keyed::keyTypeFromName(parts[2], key.type)) {
        cause = "unknown key type \"" + parts[2] + "\" (int16, int32 or text)";
        return false;
    }
    for (std::size_t i = 3; i < parts.size(); ++i) {
        // Any word but "dup" picks foldCase for the moment, and the test below refuses a wrong
        // word before the flag is set. A flag that is already true means a repeat, as in
        // "0:30:text:dup:dup".
        bool& flag = parts[i] == "dup" ? key.duplicates : key.foldCase;
        if ((parts[i] != "dup" && parts[i] != "fold") || flag) {
            cause = "unknown or repeated key flag \"" + parts[i] + "\" (dup, fold)";
            return false;
        }
        flag = true;
    }
    return true;
}

std::string keySpecText(const keyed::KeySpec& key) {
    std::string text = std::to_string(key.offset) + ":" + std::to_string(key.length) + ":" +
                       keyed::keyTypeName(key.type);
    if (key.duplicates) text += ":dup";
    if (key.foldCase) text += ":fold";
    return text;
}

}  // namespace keyfile
