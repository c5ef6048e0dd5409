// The rlogin handshake read string by string, and the window-size sequence found in the stream.
#include "board/door/RloginProtocol.h"

#include "board/accounts/SecretWipe.h"

#include <algorithm>

namespace server {
namespace {

constexpr size_t WINDOW_SEQUENCE = 12;  // the four marker bytes and four 16-bit numbers
constexpr std::string_view WINDOW_MARKER =
    "\xff\xff"
    "ss";

int number16(std::string_view bytes, size_t at) {
    return static_cast<unsigned char>(bytes[at]) << 8 | static_cast<unsigned char>(bytes[at + 1]);
}

// How many of the bytes from `at` could be the start of a window-size sequence, up to all of it.
size_t markerMatch(std::string_view bytes, size_t at) {
    size_t matched = 0;
    while (matched < WINDOW_MARKER.size() && at + matched < bytes.size() &&
           bytes[at + matched] == WINDOW_MARKER[matched]) {
        ++matched;
    }
    return matched;
}

// The longest the handshake's string number `field` (0..3) may be.
size_t boundOf(int field) {
    return field == 0 ? 0 : field == 3 ? RLOGIN_TERMINAL_MAX : RLOGIN_USER_MAX;
}

}  // namespace

// Checks the string just read and keeps it; false with `why` when it cannot be taken.
bool RloginHandshake::takeString(std::string& why) {
    const size_t bound = boundOf(fields_);
    if (fields_ == 0 && !field_.empty()) {
        why = "the handshake does not begin with an empty string";
        return false;
    }
    if (field_.size() > bound) {
        why = "a handshake string is longer than " + std::to_string(bound) + " bytes";
        return false;
    }
    for (unsigned char c : field_) {
        if (c < 32 || c == 127) {
            why = "a handshake string holds a control character";
            return false;
        }
    }
    if (fields_ == 1) hello_.clientUser = field_;
    if (fields_ == 2) hello_.serverUser = field_;
    if (fields_ == 3) hello_.terminal = field_.substr(0, field_.find('/'));
    field_.clear();
    ++fields_;
    return true;
}

RloginHandshake::State RloginHandshake::feed(std::string_view bytes, std::string& rest,
                                             std::string& why) {
    for (size_t at = 0; at < bytes.size() && state_ == State::Reading; ++at) {
        if (bytes[at] != '\0') {
            field_ += bytes[at];
            if (field_.size() <= boundOf(fields_)) continue;  // else too long: refused below
        }
        if (!takeString(why)) {
            state_ = State::Broken;
        } else if (fields_ == 4) {
            state_ = State::Done;
            rest.assign(bytes.substr(at + 1));
        }
    }
    return state_;
}

std::string RloginHandshake::takeClientUser() {
    std::string secret = hello_.clientUser;
    wipe(hello_.clientUser);
    return secret;
}

int RloginInput::take(std::string_view bytes, std::string& typed, int& columns, int& rows) {
    std::string joined = held_ + std::string(bytes);
    held_.clear();
    const std::string_view all = joined;
    int sizes = 0;
    size_t at = 0;
    while (at < all.size()) {
        const size_t matched = markerMatch(all, at);
        if (matched == 0) {
            typed += all[at++];
            continue;
        }
        if (at + matched == all.size() ||
            (matched == WINDOW_MARKER.size() && all.size() - at < WINDOW_SEQUENCE)) {
            held_.assign(all.substr(at));  // the rest of it comes with the next bytes
            break;
        }
        if (matched < WINDOW_MARKER.size()) {
            typed += all[at++];  // 0xFF or 0xFF 0xFF of the caller's own
            continue;
        }
        rows = std::max(1, number16(all, at + 4));
        columns = std::max(1, number16(all, at + 6));
        ++sizes;
        at += WINDOW_SEQUENCE;
    }
    return sizes;
}

}  // namespace server
