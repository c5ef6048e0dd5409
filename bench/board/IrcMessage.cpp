// Cutting IRC lines and taking them apart.
#include "bench/board/IrcMessage.h"

namespace load {
namespace {

// The word at the start of `rest` (up to a space or the end), taken off with the spaces after it.
std::string_view takeWord(std::string_view& rest) {
    const size_t space = rest.find(' ');
    const std::string_view word = rest.substr(0, space);
    rest.remove_prefix(space == std::string_view::npos ? rest.size() : space);
    const size_t next = rest.find_first_not_of(' ');
    rest.remove_prefix(next == std::string_view::npos ? rest.size() : next);
    return word;
}

}  // namespace

std::optional<IrcMessage> parseIrcLine(std::string_view rest) {
    IrcMessage message;
    if (rest.starts_with('@')) takeWord(rest);  // IRCv3 tags: not read
    if (rest.starts_with(':')) {
        rest.remove_prefix(1);
        message.source = takeWord(rest);
    }
    message.command = takeWord(rest);
    if (message.command.empty()) return std::nullopt;
    while (!rest.empty()) {
        const bool last = message.paramCount == IRC_MAX_PARAMS - 1;
        if (rest.starts_with(':') || last) {
            if (rest.starts_with(':')) rest.remove_prefix(1);
            message.params[message.paramCount++] = rest;
            break;
        }
        message.params[message.paramCount++] = takeWord(rest);
    }
    return message;
}

bool IrcLineReader::feed(std::string_view bytes,
                         const std::function<void(std::string_view)>& onLine) {
    const auto emit = [&](std::string_view line) {
        if (line.ends_with('\r')) line.remove_suffix(1);
        if (line.size() >= maxLine_) return false;
        if (!line.empty()) onLine(line);
        return true;
    };
    if (!partial_.empty()) {
        const size_t end = bytes.find('\n');
        partial_.append(bytes.substr(0, end));
        if (end == std::string_view::npos) return partial_.size() < maxLine_;
        const std::string line = std::move(partial_);
        partial_.clear();
        if (!emit(line)) return false;
        bytes.remove_prefix(end + 1);
    }
    for (size_t end = bytes.find('\n'); end != std::string_view::npos; end = bytes.find('\n')) {
        if (!emit(bytes.substr(0, end))) return false;
        bytes.remove_prefix(end + 1);
    }
    partial_.assign(bytes);
    return partial_.size() < maxLine_;
}

}  // namespace load
