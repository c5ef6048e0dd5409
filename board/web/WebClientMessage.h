// What the terminal page sends over its WebSocket: binary messages are the bytes the caller
// typed (UTF-8, as the board's terminal reads them); text messages are the page's own notes,
// of which the board knows one, "resize COLUMNS ROWS", sent when the window changes size.
#pragma once

#include <string_view>

namespace server {

struct ClientMessage {
    enum class Kind { Input, Resize, Unknown };

    static constexpr int MAX_SIDE = 1000;  // columns or rows beyond this are no real window

    Kind kind = Kind::Unknown;
    std::string_view input;  // Input: the typed bytes (a view of the payload)
    int columns = 0;         // Resize: 1..MAX_SIDE
    int rows = 0;            // Resize: 1..MAX_SIDE
};

// Reads one message. A text message that is not exactly "resize C R" with both numbers in
// 1..MAX_SIDE is Unknown (the connection ignores it).
ClientMessage readClientMessage(bool binary, std::string_view payload);

}  // namespace server
