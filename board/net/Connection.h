// A caller's connection as the caller session sees it, whatever the transport (telnet, SSH, a
// WebSocket, a door's relay socket): terminal bytes out, a close with a goodbye, the peer's
// address; and, reported back, the bytes typed, the terminal's type, size and input mode, and the
// end of the connection. A connection decides nothing about logins, menus or limits.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace server {

// Terminal bytes, ready for the wire of any transport (character set applied, CR LF line ends).
// Never changed once made, so one buffer can be queued on many connections at once.
using SharedBytes = std::shared_ptr<const std::string>;

inline SharedBytes shareBytes(std::string bytes) {
    return std::make_shared<const std::string>(std::move(bytes));
}

// Who shows what the caller types.
enum class InputMode : uint8_t {
    Line,       // the caller's terminal edits and shows the line itself and sends it whole (a
                // line-mode telnet client, netcat on a cooked terminal): the board echoes nothing
    Character,  // the terminal sends each key as it is typed and shows only what comes back (an
    // SSH pty, a browser terminal, telnet with ECHO and SGA): the board echoes and edits
};

// What the connection knows of the caller's terminal.
struct TerminalInfo {
    static constexpr int DEFAULT_WIDTH = 80;
    static constexpr int DEFAULT_HEIGHT = 24;

    std::string type;             // as the terminal reports it ("xterm-256color"); empty: not told
    int width = DEFAULT_WIDTH;    // columns, >= 1
    int height = DEFAULT_HEIGHT;  // rows, >= 1
    InputMode mode = InputMode::Line;  // who echoes; see InputMode
    bool utf8 = false;  // the transport's terminals use UTF-8 unless their type says otherwise
                        // (an ssh client's); false: the board's defaultCharset applies
};

// Who a transport has let in by a login of its own (SSH authentication) before the session
// began.
struct TransportLogin {
    enum class Kind : uint8_t {
        None,      // nobody: the session's login dialogue asks
        Account,   // the caller is in as `userId`; the board menu follows the greeting
        Signup,    // the caller asked to sign up (`ssh new@board`); the signup dialogue follows
        DoorLink,  // a linked board's door link, in with its registered key as `userId`
                   // ("door:NAME"): not a caller yet; the door link connection makes it a Door
        Door,      // a door caller that a linked board vouches for: logged on at once as
                   // `userId` with `keys`, straight into the game, for `timeLeft`
    };
    Kind kind = Kind::None;
    std::string userId;  // Account: the user-ID as the account database keeps it
    // Door only:
    std::vector<std::string> keys;
    std::chrono::seconds timeLeft{0};  // 0: no limit of its own
    bool utf8 = false;                 // the caller's ANSI terminal takes UTF-8, not CP437
    std::string origin;                // for the log: who vouched for the caller
};

class Connection {
public:
    // What a connection reports to the session seated on it. Every report comes from the board's
    // event loop, never from inside a call to the connection, so a session may call the
    // connection from any report.
    class Events {
    public:
        virtual ~Events() = default;
        // The terminal is known well enough to greet the caller (telnet negotiation answered or
        // its wait over, an SSH shell granted). Comes once.
        virtual void connectionReady() = 0;
        // Bytes the caller typed, the protocol's own bytes taken out, in the caller's character
        // set. Not yet split into lines: a key, a pasted block or a whole line. May come before
        // connectionReady (typed ahead of the greeting); the session holds it until then, and
        // tells the connection by inputTaken() what it has dealt with.
        virtual void connectionInput(std::string_view bytes) = 0;
        // terminal() has changed (type, size or input mode). A change of mode comes before the
        // input that it applies to.
        virtual void connectionChanged() = 0;
        // The connection is over: the caller hung up, the link broke, the protocol was broken or
        // close()/abort() has finished. `reason` is for the log ("hung up", "telnet:
        // subnegotiation too long"). Comes once; the connection reports nothing after it.
        virtual void connectionEnded(const std::string& reason) = 0;
    };

    virtual ~Connection() = default;

    // Starts the protocol (telnet offers, reading) and reports to `events` from now on, until
    // connectionEnded. `events` outlives the reports. A connection that is refused is never
    // started: close() then sends its goodbye and hangs up without any report.
    virtual void start(Events& events) = 0;

    // Queues bytes for the caller, after everything queued before, and sends them soon (a
    // connection may gather what one turn of the event loop queues into one write). The buffer is
    // held, not copied, until it is written. Ignored after close() or abort().
    virtual void send(SharedBytes bytes) = 0;
    // What is queued answers the caller (the echo of its typing, a prompt, a partly typed line
    // redrawn, the reply to its line): it leaves now, with everything queued before it, and is
    // not held back to be gathered with output that may follow (see OutputGathering).
    virtual void hurry() {}
    // Bytes queued and not yet taken by the operating system (or the protocol library): the
    // session ends a caller who stops reading before this costs the board its memory.
    virtual std::size_t pendingBytes() const = 0;
    // pendingBytes() > limit. A connection whose count lives on another thread may answer from
    // a bound of its own while that bound stays within the limit.
    virtual bool backlogOver(std::size_t limit) { return pendingBytes() > limit; }

    // The session has dealt with `bytes` more of what connectionInput reported (edited into a
    // line or dropped). The connection arms no read while more than InputFlow::MAX_UNTAKEN
    // reported bytes are untaken, and reads on once they are taken, so what a caller types
    // ahead of the board waits in the caller's own socket.
    virtual void inputTaken(std::size_t bytes) = 0;

    // Sends `goodbye` after everything queued, then hangs up and reports connectionEnded with
    // `reason`. The session bounds how long this may take with abort().
    virtual void close(SharedBytes goodbye, const std::string& reason) = 0;
    // Hangs up now; what is still queued is dropped. Reports connectionEnded (with the reason of
    // an earlier close(), if there was one, otherwise `reason`) unless it was reported already.
    virtual void abort(const std::string& reason) = 0;

    virtual const TerminalInfo& terminal() const = 0;
    // The caller's numeric address ("127.0.0.5", "::1"), the key of every per-address limit; a
    // transport without one (a door's relay) gives the address the relay vouches for.
    virtual const std::string& peerAddress() const = 0;
    // The peer for the log, with the port or the transport's own detail ("127.0.0.5:40122").
    virtual std::string peerLabel() const = 0;
    // Who the transport has let in already, known by connectionReady; None for a transport
    // without a login of its own.
    virtual TransportLogin transportLogin() const { return {}; }
};

}  // namespace server
