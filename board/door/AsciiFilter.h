// Board output for a terminal that shows plain ASCII only (a door caller whose board reports
// ASCII emulation): ANSI colour and cursor sequences taken out, and each CP437 letter, line or
// block character turned into the ASCII character that looks most like it.
#pragma once

#include <string>
#include <string_view>

namespace server {

class AsciiFilter {
public:
    // Appends `bytes` (CP437 terminal bytes) to `out` as ASCII. A sequence split between two
    // calls is still taken out whole.
    void filter(std::string_view bytes, std::string& out);

    // The ASCII look-alike of a CP437 byte from 128 up.
    static char asciiFor(unsigned char cp437);

private:
    enum class Escape : uint8_t {
        None,  // plain text
        Esc,   // after ESC
        Csi,   // inside ESC [ ... up to its final byte
    };
    Escape escape_ = Escape::None;
};

}  // namespace server
