// Reading the terminal page's messages: typed bytes pass through, a resize note is checked
// word by word.
#include "board/web/WebClientMessage.h"

#include <charconv>

namespace server {
namespace {

constexpr std::string_view RESIZE_WORD = "resize ";

// Reads a number of 1..MAX_SIDE at the front of `text` and what follows it; false for anything
// else (no digits, a sign, a leading zero, too large).
bool takeSide(std::string_view& text, int& side) {
    if (text.empty() || text.front() < '1' || text.front() > '9') return false;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), side);
    if (error != std::errc() || side > ClientMessage::MAX_SIDE) return false;
    text.remove_prefix(static_cast<size_t>(end - text.data()));
    return true;
}

}  // namespace

ClientMessage readClientMessage(bool binary, std::string_view payload) {
    ClientMessage message;
    if (binary) {
        message.kind = ClientMessage::Kind::Input;
        message.input = payload;
        return message;
    }
    if (!payload.starts_with(RESIZE_WORD)) return message;
    std::string_view rest = payload.substr(RESIZE_WORD.size());
    int columns = 0;
    int rows = 0;
    if (!takeSide(rest, columns) || !rest.starts_with(' ')) return message;
    rest.remove_prefix(1);
    if (!takeSide(rest, rows) || !rest.empty()) return message;
    message.kind = ClientMessage::Kind::Resize;
    message.columns = columns;
    message.rows = rows;
    return message;
}

}  // namespace server
