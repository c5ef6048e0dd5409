// One caller's terminal, without the socket: the telnet protocol, charset conversion both ways,
// the line editor with echo, and output shown around a partly typed line. The session feeds it
// the connection's bytes and gets back bytes to send and completed input lines.
#pragma once

#include "platform/server/Charset.h"
#include "platform/server/LineEditor.h"
#include "platform/server/TelnetProtocol.h"

#include <string>
#include <string_view>

namespace server {

class CallerTerminal : private TelnetProtocol::Listener {
public:
    class Owner {
    public:
        virtual ~Owner() = default;
        virtual void terminalWire(std::string_view bytes) = 0;  // send these on the connection
        virtual void terminalLine(std::string line) = 0;        // a completed input line (CP437)
        virtual void terminalChanged() = 0;                     // telnet options or size changed
    };

    static constexpr size_t MAX_HELD_INPUT = 1024;  // bytes typed before input is opened

    CallerTerminal(Owner& owner, Charset defaultCharset);

    // Sends the telnet offers. Input typed from now on is held until openInput().
    void start();
    // Input lines reach the owner from now on, beginning with what was typed meanwhile.
    void openInput();
    // Bytes from the connection.
    void receive(std::string_view bytes);

    // Board text (CP437, CR line ends) for the caller. A partly typed line is cleared first and
    // redrawn after it, behind the channel mark, in character mode.
    void show(std::string_view cp437);
    // Sends bytes that are already terminal bytes (telnet escaping still applies).
    void sendRaw(std::string_view bytes);

    void setEcho(LineEditor::Echo echo);
    void setMark(char mark) { mark_ = mark; }
    char mark() const { return mark_; }
    // The caller's own choice; a terminal type reported later no longer overrides it.
    void chooseCharset(Charset charset);
    Charset charset() const { return charset_; }

    bool settled() const { return telnet_.settled(); }
    bool characterMode() const { return telnet_.characterMode(); }
    bool failed() const { return telnet_.failed(); }
    const std::string& failure() const { return telnet_.failure(); }
    const TelnetProtocol& telnet() const { return telnet_; }
    // Bytes the caller has typed so far (telnet commands not counted): activity for idle logoff.
    uint64_t typedBytes() const { return typedBytes_; }

private:
    void telnetData(std::string_view bytes) override;
    void telnetWire(std::string_view bytes) override;
    void telnetChanged() override;
    void edit(std::string_view cp437);
    std::string encodeEcho(std::string_view cp437) const;
    void applyMode();

    Owner& owner_;
    TelnetProtocol telnet_;
    InputDecoder decoder_;
    OutputEncoder encoder_;
    LineEditor editor_;
    Charset charset_;
    bool charsetChosen_ = false;                             // the caller picked the charset
    bool inputOpen_ = false;                                 // lines go to the owner
    LineEditor::Echo wantedEcho_ = LineEditor::Echo::Plain;  // echo in character mode
    uint64_t typedBytes_ = 0;
    char mark_ = 0;     // shown before a redrawn line; 0 for none
    std::string held_;  // bytes typed before openInput()
};

}  // namespace server
