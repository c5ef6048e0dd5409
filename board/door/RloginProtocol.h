// The rlogin protocol (RFC 1282) as a hub serves boards that dial it: the client's handshake of
// four NUL-terminated strings (an empty one, the client user name, the server user name and
// "TERMINAL/SPEED"), and after it the client's byte stream, in which the window-size control
// sequence (0xFF 0xFF 's' 's', then rows, columns, x and y pixels, 16 bits each, big-endian) is
// taken out. Everything else passes as it is: rlogin has no escaping, and the client's urgent
// data conventions (flow control) go from server to client only. Written by hand: the
// handshake is four strings, and no Debian library serves it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace server {

inline constexpr size_t RLOGIN_USER_MAX = 64;      // each user name, in bytes
inline constexpr size_t RLOGIN_TERMINAL_MAX = 64;  // "TERMINAL/SPEED"
// The server's answer to a handshake it accepts, and the urgent byte that asks the client to
// send its window size (and again whenever it changes).
inline constexpr char RLOGIN_ACCEPTED = '\0';
inline constexpr char RLOGIN_WINDOW_REQUEST = '\x80';

struct RloginHello {
    std::string clientUser;  // the calling board's secret
    std::string serverUser;  // the caller's alias
    std::string terminal;    // the terminal type, without the speed ("ansi-bbs")
};

// Reads the handshake from the first bytes of a connection.
class RloginHandshake {
public:
    enum class State : uint8_t { Reading, Done, Broken };

    // Takes bytes; once Done, the bytes that came after the handshake are in `rest`. Broken
    // with `why` for a handshake that does not begin with an empty string, a string over its
    // bound or a control character in a user name.
    State feed(std::string_view bytes, std::string& rest, std::string& why);
    const RloginHello& hello() const { return hello_; }
    // The client user name (the secret), which the handshake then no longer holds.
    std::string takeClientUser();

private:
    bool takeString(std::string& why);

    std::string field_;  // the string being read
    int fields_ = 0;     // strings read so far, 0..4
    State state_ = State::Reading;
    RloginHello hello_;
};

// The client's stream after the handshake: the caller's bytes, with window-size changes taken
// out (a sequence split between reads is still found whole).
class RloginInput {
public:
    // Appends the caller's bytes of `bytes` to `typed`. Returns how many window sizes came in;
    // `columns` and `rows` then hold the latest (each at least 1).
    int take(std::string_view bytes, std::string& typed, int& columns, int& rows);

private:
    std::string held_;  // the start of what may be a window-size sequence
};

}  // namespace server
