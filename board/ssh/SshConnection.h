// A caller over SSH: a TCP socket of the board's event loop and a libssh server session driven
// without blocking (Asio says when the socket is ready, libssh does the protocol), seen by the
// session as a Connection. Key exchange, authentication (asked of the board's SshGate; its
// routines are in SshAuthentication.cpp), one session channel with a pty and a shell (a linked
// board's door link: the door subsystem); everything else a client asks for is refused.
#pragma once

#include "board/loop/Asio.h"
#include "board/net/Connection.h"
#include "board/net/ConnectionLife.h"
#include "board/net/InputFlow.h"
#include "board/net/OutputGathering.h"
#include "board/ssh/SshGate.h"

#include <libssh/callbacks.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>

struct ssh_bind_struct;
struct ssh_session_struct;
struct ssh_channel_struct;
struct ssh_event_struct;
struct ssh_message_struct;

namespace server {

class SshConnection : public Connection, public std::enable_shared_from_this<SshConnection> {
public:
    static constexpr int MAX_AUTH_REQUESTS = 20;     // authentication requests of one connection
    static constexpr int MAX_PASSWORD_FAILURES = 3;  // wrong passwords before it is ended
    static constexpr int MAX_REFUSED_REQUESTS = 32;  // channels, forwardings, commands refused
    static constexpr int ROUNDS_PER_TURN = 16;       // socket reads before other callers' turn
    static constexpr std::size_t WRITE_CHUNK = 16 * 1024;  // bytes handed to libssh at once
    static constexpr std::size_t INPUT_PER_TURN = 512;     // the caller's bytes reported a turn
    // More held in the channel than libssh ever opens the window to (1.28 MB): the client does
    // not keep to its window, and the connection is ended.
    static constexpr std::size_t MAX_CHANNEL_HELD = 4 * 1024 * 1024;
    static constexpr int SETTLE_POLLS = 8;  // polls for libssh's writes before a disconnect

    // `bind` holds the host key and the protocol settings (SshListener makes it). Output is
    // gathered for `gathering` after each write to the channel (OutputGathering; 0: not at all).
    SshConnection(asio::ip::tcp::socket socket, const asio::ip::tcp::endpoint& peer,
                  std::shared_ptr<ssh_bind_struct> bind, SshGate& gate,
                  std::chrono::milliseconds gathering = {});
    ~SshConnection() override;
    SshConnection(const SshConnection&) = delete;
    SshConnection& operator=(const SshConnection&) = delete;

    void start(Events& events) override;
    void send(SharedBytes bytes) override;
    void hurry() override;
    std::size_t pendingBytes() const override { return pendingBytes_; }
    void close(SharedBytes goodbye, const std::string& reason) override;
    void abort(const std::string& reason) override;
    void inputTaken(std::size_t bytes) override;
    const TerminalInfo& terminal() const override { return terminal_; }
    const std::string& peerAddress() const override { return address_; }
    std::string peerLabel() const override { return label_; }
    TransportLogin transportLogin() const override { return login_; }

private:
    enum class Phase : uint8_t {
        KeyExchange,     // versions and keys are being exchanged
        Authenticating,  // the client proves who it is (or asks to sign up)
        Authenticated,   // waiting for the session channel, its pty and its shell
        Shell,           // the caller's terminal is connected
        Closing,         // goodbye sent, the channel closed: waiting for the client to go
    };

    void schedulePump();
    void pump();
    void exchangeKeys();
    void readPackets();
    void handleMessages();
    void readInput();
    bool takesInput() const;  // the shell is open and the caller's bytes are wanted
    bool handleMessage(ssh_message_struct* message);
    bool handleAuthentication(ssh_message_struct* message);
    void handleChannelOpen(ssh_message_struct* message);
    void handleChannelRequest(ssh_message_struct* message);
    void handleLinkRequest(ssh_message_struct* message);
    bool refuse(ssh_message_struct* message);
    template <class Answer>
    auto onOwnThread(Answer answer);
    void checkKey(ssh_message_struct* message, const std::string& userId, const SshPublicKey& key,
                  bool signedWithKey);
    void keyChecked(bool signedWithKey, const std::string& holder, bool throttled);
    void slowedBy(int wait);
    ssh_message_struct* answerHeld();
    void checkPassword(ssh_message_struct* message, const std::string& userId,
                       std::string password);
    void passwordChecked(SshGate::PasswordVerdict verdict, const std::string& userId);
    void banner(const std::string& text);
    void loggedIn(ssh_message_struct* message, TransportLogin::Kind kind,
                  const std::string& userId);
    void report();
    void flushOutput();
    void outputSoon();
    std::size_t gatherOutput(std::size_t most, std::string& chunk) const;
    void dropSent(std::size_t bytes);
    void closeChannel();
    void checkEnd();
    void watchSocket();
    // Lets libssh and the socket go; `goodbye` is the text of the disconnect (ssh clients show
    // it), empty for libssh's own.
    void end(const std::string& reason, const std::string& goodbye);
    void settleWrites();
    void reportEnd();
    void lingerAndClose();

    static void channelEof(ssh_session_struct* session, ssh_channel_struct* channel, void* self);
    static void channelClosed(ssh_session_struct* session, ssh_channel_struct* channel, void* self);

    asio::ip::tcp::socket socket_;
    std::shared_ptr<ssh_bind_struct> bind_;
    SshGate& gate_;
    ssh_session_struct* session_ = nullptr;
    ssh_event_struct* event_ = nullptr;      // polls the session once the keys are exchanged
    ssh_channel_struct* channel_ = nullptr;  // the caller's session channel, once opened
    ssh_channel_callbacks_struct channelCallbacks_{};
    ssh_message_struct* heldMessage_ = nullptr;  // an authentication waiting for the board
    std::string kbdintUserId_;  // keyboard-interactive: the user-ID the prompt was sent for
    std::string address_;       // numeric, for the per-address limits
    std::string label_;         // address and port, for the log
    Events* events_ = nullptr;  // null until start(): a refused connection reports nothing
    Phase phase_ = Phase::KeyExchange;
    TerminalInfo terminal_;
    TransportLogin login_;
    std::string setupError_;     // why libssh could not take the socket; the end follows at start
    std::string inbox_;          // the caller's bytes read from the channel
    std::size_t inboxFrom_ = 0;  // of them, reported so far
    InputFlow input_;            // the caller's bytes reported and not yet taken
    std::deque<SharedBytes> outbox_;            // bytes not yet handed to libssh, in order
    std::size_t outboxOffset_ = 0;              // bytes of outbox_.front() already handed over
    std::atomic<std::size_t> pendingBytes_{0};  // bytes in outbox_ not yet handed over (any
                                                // thread may read it)
    OutputGathering gathering_;
    bool outputHeld_ = false;  // output waits, held, to be gathered (HeldOutput)
    int authRequests_ = 0;
    int passwordFailures_ = 0;
    int refusedRequests_ = 0;
    bool shellGranted_ = false;     // connectionReady is due or reported
    bool terminalChanged_ = false;  // connectionChanged is due
    bool peerGone_ = false;         // the client sent EOF or closed the channel
    bool pumpPosted_ = false;
    bool readWaiting_ = false;
    bool writeWaiting_ = false;
    ConnectionLife life_;  // closing: the goodbye goes out, then the hang-up
};

}  // namespace server
