// Fuzz target: a caller's bytes through the board's whole input path without a socket (the
// telnet protocol on libtelnet, charset conversion, the line editor and filter), wired as the
// telnet connection wires them, with board output shown in between and lines held back while
// the board takes none. Checks that every line reaching the board is short and printable, and
// that the input the terminal reports taken never passes what it received and, once nothing
// waits, adds up to it.
#include "board/session/CallerTerminal.h"
#include "board/telnet/TelnetProtocol.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

struct TelnetCaller : server::TelnetProtocol::Listener, server::CallerTerminal::Owner {
    explicit TelnetCaller(server::Charset charset) : telnet(*this), terminal(*this, charset) {}

    void telnetData(std::string_view bytes) override {
        received += bytes.size();
        terminal.receive(bytes);
    }
    void telnetWire(std::string_view bytes) override { wireBytes += bytes.size(); }
    void telnetChanged() override { terminal.setTerminal(telnet.terminalInfo()); }

    void terminalWire(std::string bytes) override { telnet.send(bytes); }
    void terminalLine(std::string line) override {
        if (line.size() > server::LineEditor::MAX_LINE) std::abort();
        for (char c : line) {
            if (!server::isPrintableCp437(static_cast<unsigned char>(c))) std::abort();
        }
    }
    bool terminalLineAllowed() override { return takesLines; }
    void terminalTaken(size_t bytes) override {
        taken += bytes;
        if (taken > received) std::abort();
    }

    server::TelnetProtocol telnet;
    server::CallerTerminal terminal;
    size_t wireBytes = 0;
    bool takesLines = true;
    size_t received = 0;  // bytes handed to the terminal
    size_t taken = 0;     // of them, reported taken
};

}  // namespace

// The first byte picks the charset and whether input opens at once; then chunks follow, each
// led by a byte: its low six bits are the chunk's length, its top bits an action between
// chunks (board output, echo mode, charset switch). An empty chunk turns the taking of lines
// off or on again.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    TelnetCaller caller(data[0] & 1 ? server::Charset::Cp437 : server::Charset::Utf8);
    server::CallerTerminal& terminal = caller.terminal;
    caller.telnet.start();
    if (data[0] & 2) terminal.openInput();
    terminal.setMark('>');
    size_t at = 1;
    while (at < size && !caller.telnet.failed()) {
        const uint8_t lead = data[at++];
        const size_t length = std::min<size_t>(lead & 0x3F, size - at);
        caller.telnet.receive({reinterpret_cast<const char*>(data + at), length});
        at += length;
        if (length == 0) {
            caller.takesLines = !caller.takesLines;
            terminal.resumeInput();
        }
        switch (lead >> 6) {
        case 0:
            break;
        case 1:
            terminal.show("board text\r with \xB3 and \x1b[1mcolour\x1b[0m\r");
            break;
        case 2:
            terminal.setEcho(server::LineEditor::Echo::Masked);
            break;
        case 3:
            terminal.openInput();
            terminal.chooseCharset(terminal.charset() == server::Charset::Utf8
                                       ? server::Charset::Cp437
                                       : server::Charset::Utf8);
            break;
        }
    }
    caller.takesLines = true;
    terminal.openInput();
    while (terminal.lineWaiting()) terminal.resumeInput();
    if (caller.taken != caller.received) std::abort();
    return 0;
}
