// The rules for what callers and the sysop may choose: user-IDs, passwords and key names.
// User-IDs are limited to letters, digits and . _ - : they appear in other callers' lines and
// the module splits words at spaces, so no space, no control character and no look-alike
// punctuation gets into anybody's name.
#include "board/accounts/AccountStore.h"

#include <algorithm>

#include <strings.h>

namespace server {
namespace {

bool asciiLetterOrDigit(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool userIdCharacter(unsigned char c) {
    return asciiLetterOrDigit(c) || c == '.' || c == '_' || c == '-';
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return text;
}

}  // namespace

bool validUserId(std::string_view id, std::string& why) {
    if (id.size() < USER_ID_MIN || id.size() > USER_ID_MAX) {
        why = "A user-ID is 3 to 29 characters long.";
        return false;
    }
    if (!std::all_of(id.begin(), id.end(),
                     [](char c) { return userIdCharacter(static_cast<unsigned char>(c)); })) {
        why = "A user-ID holds letters, digits, '.', '_' and '-' only.";
        return false;
    }
    if (!asciiLetterOrDigit(static_cast<unsigned char>(id.front()))) {
        why = "A user-ID begins with a letter or a digit.";
        return false;
    }
    // NEW at the user-ID prompt starts a signup, so an account of that name could never log in.
    if (id.size() == 3 && strncasecmp(id.data(), "NEW", 3) == 0) {
        why = "NEW is the word for signing up and cannot be a user-ID.";
        return false;
    }
    return true;
}

bool validPassword(std::string_view password, std::string& why) {
    if (password.size() < PASSWORD_MIN || password.size() > PASSWORD_MAX) {
        why = "A password is 8 to 128 characters long.";
        return false;
    }
    for (unsigned char c : password) {
        if (c < 32 || c > 126) {
            why = "A password holds printable characters only.";
            return false;
        }
    }
    return true;
}

bool parseKeyList(std::string_view text, std::vector<std::string>& keys, std::string& why) {
    std::vector<std::string> parsed;
    while (!text.empty()) {
        size_t comma = text.find(',');
        std::string_view name = trimmed(text.substr(0, comma));
        text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
        if (name.empty()) continue;
        if (name.size() > KEY_NAME_MAX) {
            why = "Key " + std::string(name) + ": a key name is at most 14 characters.";
            return false;
        }
        std::string upper;
        for (unsigned char c : name) {
            if (c < 33 || c > 126) {
                why = "Key " + std::string(name) +
                      ": a key name holds printable characters and no spaces.";
                return false;
            }
            upper += static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
        }
        parsed.push_back(upper);
    }
    std::sort(parsed.begin(), parsed.end());
    parsed.erase(std::unique(parsed.begin(), parsed.end()), parsed.end());
    keys = std::move(parsed);
    return true;
}

std::string joinKeyList(const std::vector<std::string>& keys) {
    std::string text;
    for (const std::string& key : keys) {
        if (!text.empty()) text += ',';
        text += key;
    }
    return text;
}

}  // namespace server
