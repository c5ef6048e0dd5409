// The little of IRC's line protocol that bbsload's IRC caller reads: a server's byte stream cut
// into lines, and a line taken apart into its source, command and parameters (RFC 1459's form,
// IRCv3 message tags skipped). Views into the line, nothing copied, since a caller in a busy
// room reads a few hundred lines a second.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace load {

constexpr size_t IRC_MAX_PARAMS = 15;

struct IrcMessage {
    std::string_view source;   // the prefix after ':' without it; empty when none came
    std::string_view command;  // "PRIVMSG", "PING", or a three-digit numeric such as "001"
    std::array<std::string_view, IRC_MAX_PARAMS> params{};  // the trailing one included
    size_t paramCount = 0;

    // Parameter `index`, or an empty view when the message has fewer.
    std::string_view param(size_t index) const {
        return index < paramCount ? params[index] : std::string_view();
    }
};

// Takes one line apart (without its CR LF). Nothing for a line without a command; parameters
// past the fifteenth are folded into the fifteenth, as the protocol reads them.
std::optional<IrcMessage> parseIrcLine(std::string_view line);

// Cuts what a server sends into lines, whatever the reads cut: a line ends in LF, a CR before
// it is dropped, empty lines are skipped. A line that reaches `maxLine` bytes without its end
// is an error.
class IrcLineReader {
public:
    explicit IrcLineReader(size_t maxLine = 8192) : maxLine_(maxLine) {}

    // Calls `onLine` for each complete line in what has come so far; the view holds until the
    // next call. False when a line is too long (nothing more is read then).
    bool feed(std::string_view bytes, const std::function<void(std::string_view)>& onLine);

private:
    size_t maxLine_;
    std::string partial_;  // the start of a line cut by the end of a read
};

}  // namespace load
