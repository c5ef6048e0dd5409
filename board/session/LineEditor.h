// The caller's input line: line ends in every form (CR, CR LF, CR NUL, LF), backspace and DEL,
// Ctrl-U, ESC sequences (CSI, SS3, OSC and other control strings) swallowed whole, everything
// else but printable CP437 dropped, a bounded line. Works on CP437 bytes; knows nothing of
// sockets or telnet.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace server {

class LineEditor {
public:
    static constexpr size_t MAX_LINE = 255;  // characters kept in one line

    enum class Echo : uint8_t {
        Plain,   // typed characters are echoed as they are
        Masked,  // each typed character is echoed as '*' (passwords)
        None,    // nothing is echoed (line mode: the caller's terminal echoes)
    };

    void setEcho(Echo echo) { echo_ = echo; }
    Echo echo() const { return echo_; }

    // Feeds bytes until the end of the input or the first completed line. Echo (CP437 text, the
    // controls "\b \b" and BEL, and CR LF for the line end) is appended to `echo`. Returns the
    // number of bytes used; when a line was completed, `lineDone` is set and `line` holds it.
    // The caller feeds the rest after acting on the line, so a change of echo mode applies to
    // what follows.
    size_t feed(std::string_view bytes, std::string& echo, bool& lineDone, std::string& line);

    // The partial line, as it would be redrawn ('*'s when masked, nothing when not echoed).
    std::string visibleLine() const;
    bool hasPartialLine() const { return !line_.empty(); }
    void clearLine();

private:
    enum class Escape : uint8_t { None, Esc, Csi, Ss3, String, StringEsc };
    static constexpr size_t MAX_ESCAPE = 32;   // a longer CSI is given up (still swallowed)
    static constexpr size_t MAX_STRING = 256;  // an OSC/DCS string longer than this is given up

    // Consumes one byte of an escape sequence; false when the byte ended the sequence without
    // being part of it (the caller then treats it as ordinary input).
    bool swallowEscapeByte(unsigned char byte);
    void erase(std::string& echo);
    void append(unsigned char byte, std::string& echo);
    void echoErase(std::string& echo, size_t count) const;

    std::string line_;         // the characters typed so far, printable CP437
    Echo echo_ = Echo::Plain;  // how typed characters are shown
    Escape escape_ = Escape::None;
    size_t escapeLength_ = 0;  // bytes of the current CSI sequence or control string
    bool afterCr_ = false;     // the last byte was a CR: one LF or NUL that follows is its partner
    bool rangBell_ = false;    // the line is full and the bell has sounded for it
};

// True for the bytes a line may hold: CP437 32..126 and 128..254.
bool isPrintableCp437(unsigned char byte);

}  // namespace server
