// The telnet protocol of one connection, on libtelnet: the options the board offers and accepts,
// their per-option state, window size and terminal type, and guards against hostile
// subnegotiations. Socket-free: bytes in through receive(), bytes out through the Listener.
#pragma once

#include "board/net/Connection.h"

#include <cstdint>
#include <string>
#include <string_view>

struct telnet_t;
union telnet_event_t;

namespace server {

class TelnetProtocol {
public:
    class Listener {
    public:
        virtual ~Listener() = default;
        virtual void telnetData(std::string_view bytes) = 0;  // the caller's own bytes
        virtual void telnetWire(std::string_view bytes) = 0;  // bytes for the connection
        virtual void telnetChanged() = 0;  // an option, the window or the terminal type changed
    };

    enum class State : uint8_t { Off, Asked, On, Refused };

    static constexpr size_t MAX_SUBNEGOTIATION = 256;  // a longer one ends the connection
    static constexpr int DEFAULT_WIDTH = TerminalInfo::DEFAULT_WIDTH;
    static constexpr int DEFAULT_HEIGHT = TerminalInfo::DEFAULT_HEIGHT;

    explicit TelnetProtocol(Listener& listener);
    ~TelnetProtocol();
    TelnetProtocol(const TelnetProtocol&) = delete;
    TelnetProtocol& operator=(const TelnetProtocol&) = delete;

    // Offers character mode: WILL ECHO, WILL SGA, DO SGA, DO NAWS, DO TTYPE.
    void start();
    // Bytes from the connection. After a failure nothing more is parsed.
    void receive(std::string_view bytes);
    // The caller's data for the connection; every 0xFF is doubled.
    void send(std::string_view data);

    // Every offer of start() has been answered (and the terminal type, if agreed, reported).
    bool settled() const;
    // Server echo and suppressed go-ahead are in force: the board echoes and edits the line.
    bool characterMode() const;
    // The connection broke the protocol's bounds; failure() says how.
    bool failed() const { return !failure_.empty(); }
    const std::string& failure() const { return failure_; }

    // What the negotiation has told of the terminal so far: type, size, and the input mode,
    // which is character mode for a telnet client, and for a raw TCP client (one that has sent
    // no telnet command) what its sending shows: see rawClient().
    TerminalInfo terminalInfo() const;
    // No telnet command has come from the client yet. Such a client is taken by how it sends:
    // bytes that arrive without a line end were typed key by key (a character terminal, which
    // shows only what the board echoes); until then it is taken to send whole lines that its
    // own terminal showed while they were typed.
    bool rawClient() const { return !clientSpoke_; }

    int width() const { return width_; }
    int height() const { return height_; }
    const std::string& terminalType() const { return terminalType_; }

    State echo() const { return echo_; }
    State sgaOurs() const { return sgaOurs_; }
    State sgaTheirs() const { return sgaTheirs_; }

private:
    static void onEvent(telnet_t* telnet, telnet_event_t* event, void* self);
    void handle(const telnet_event_t& event);
    void optionChanged(unsigned char option, bool ours, bool enabled);
    void subnegotiation(unsigned char option, std::string_view data);
    void terminalTypeIs(const char* name);
    bool scanAhead(std::string_view bytes);
    bool scanByte(unsigned char byte);
    void noteRefusal(unsigned char verb, unsigned char option);
    void judgeRawClient(std::string_view bytes);
    void fail(std::string reason);
    void fallBackToLineMode();

    // The scan sees the same byte stream as libtelnet, one step ahead.
    enum class Scan : uint8_t { Data, Iac, Option, SbOption, Sb, SbIac };

    Listener& listener_;
    telnet_t* telnet_ = nullptr;
    State echo_ = State::Off;       // we echo the caller's input
    State sgaOurs_ = State::Off;    // we send no go-aheads
    State sgaTheirs_ = State::Off;  // the caller sends no go-aheads
    State naws_ = State::Off;       // the caller reports its window size
    State ttype_ = State::Off;      // the caller reports its terminal type
    bool ttypeRequested_ = false;   // SB TTYPE SEND sent, no answer yet
    Scan scan_ = Scan::Data;
    size_t sbLength_ = 0;                  // bytes of the subnegotiation being scanned
    unsigned char scanVerb_ = 0;           // WILL/WONT/DO/DONT whose option byte comes next
    bool refusalNoted_ = false;            // the scan of this receive() saw an offer refused
    bool clientSpoke_ = false;             // a telnet command has come from the client
    InputMode rawMode_ = InputMode::Line;  // a raw client's input mode, as its sending shows
    int width_ = DEFAULT_WIDTH;
    int height_ = DEFAULT_HEIGHT;
    std::string terminalType_;
    std::string failure_;
};

}  // namespace server
