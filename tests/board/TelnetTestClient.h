// A small telnet caller for the end-to-end tests: connects over loopback, answers the board's
// negotiation like a character-mode terminal (or refuses it), and reads until a text appears.
#pragma once

#include "tests/support/ScreenText.h"

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace servertest {

class TelnetTestClient {
public:
    struct Options {
        bool answerNegotiation = true;  // agree to ECHO, SGA, NAWS and TTYPE
        bool raw = false;  // a raw TCP client: sends no telnet command at all, not even a refusal
        std::string sourceAddress;  // the loopback address to call from ("127.0.0.5"); empty: any
        std::string terminalType = "xterm";
        int receiveBuffer = 0;  // SO_RCVBUF before connecting; 0 leaves the default
    };

    static constexpr std::chrono::milliseconds WAIT{8000};

    explicit TelnetTestClient(int port);
    TelnetTestClient(int port, Options options);
    ~TelnetTestClient();
    TelnetTestClient(const TelnetTestClient&) = delete;
    TelnetTestClient& operator=(const TelnetTestClient&) = delete;

    bool connected() const { return fd_ >= 0; }

    // Raw bytes to the board (telnet commands included as they are).
    void send(std::string_view bytes);
    // A line typed by the caller, ended with CR LF.
    void sendLine(std::string_view text);
    // A flood: `block` sent again and again, nothing read, until the board takes no more of it
    // for a second or `most` bytes are out; the bytes sent.
    std::size_t sendUntilStalled(std::string_view block, std::size_t most);

    // Reads until `text` appears in the caller's screen text (telnet commands and ANSI
    // sequences removed) after what earlier waits consumed. Returns the screen text up to and
    // including it, or nothing after `timeout`.
    std::optional<std::string> waitFor(std::string_view text,
                                       std::chrono::milliseconds timeout = WAIT);
    // True when the board closes the connection within `timeout`.
    bool waitForClose(std::chrono::milliseconds timeout = WAIT);
    // Reads what arrives within `period`.
    void drain(std::chrono::milliseconds period);

    // Everything unread so far, and every byte received (telnet commands included).
    const std::string& pendingText() const { return screen_.pending(); }
    const std::string& rawBytes() const { return raw_; }
    bool closedByPeer() const { return closed_; }

    // From the user-ID prompt, logged in as `userId`, through the board menu and the game's
    // menu into room 0 of the game. False when a step's text did not come (pendingText() then
    // shows what did).
    bool enterRoom(const std::string& userId, const std::string& password);

private:
    bool readSome(std::chrono::milliseconds timeout);
    void parse(std::string_view bytes);
    void negotiate(unsigned char verb, unsigned char option);
    void subnegotiation(const std::string& body);

    int fd_ = -1;
    Options options_;
    std::string raw_;                 // every byte received
    testsupport::ScreenText screen_;  // screen text not yet consumed by waitFor
    // Parser state across reads.
    enum class State { Data, Iac, Verb, Sb, SbIac } state_ = State::Data;
    unsigned char verb_ = 0;
    std::string sb_;
    bool closed_ = false;
};

}  // namespace servertest
