// The SSH connection: libssh in non-blocking mode on a duplicate of the socket's descriptor, its
// own to read, write and close. Each turn ("pump") lets libssh read what the socket holds,
// answers the messages it parsed, reports to the session, hands queued output to the channel as
// far as the client's window and the socket allow, and then waits for the socket with Asio.
// Session calls only queue and post a turn, so no report ever comes from inside one.
//
// Channel requests are read as libssh messages rather than through its server callbacks, as
// authentication is (SshAuthentication.cpp). Some of libssh's message getters are marked
// deprecated in favour of those synchronous callbacks; they are the only way to an asynchronous
// answer.
#include "board/ssh/SshConnection.h"

#include "board/accounts/LinkedBoards.h"
#include "board/net/EndpointText.h"
#include "board/net/HeldOutput.h"

#include <fcntl.h>
#include <libssh/libssh.h>
#include <libssh/server.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace server {
namespace {

constexpr auto LINGER = std::chrono::seconds(2);  // a refused client's time to read the answer
constexpr std::size_t MAX_DISCONNECT_TEXT = 200;
constexpr int MAX_TERMINAL_SIDE = 65535;

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
std::string messagePtyTerm(ssh_message message) {
    const char* term = ssh_message_channel_request_pty_term(message);
    return term ? term : "";
}
int messagePtyWidth(ssh_message message) {
    return ssh_message_channel_request_pty_width(message);
}
int messagePtyHeight(ssh_message message) {
    return ssh_message_channel_request_pty_height(message);
}
#pragma GCC diagnostic pop

int terminalSide(int reported, int fallback) {
    return reported > 0 ? std::min(reported, MAX_TERMINAL_SIDE) : fallback;
}

// A terminal text as one line for a disconnect message: escape sequences and controls taken
// out, blanks around it dropped. libssh sends it to the client, which shows it.
std::string plainLine(std::string_view text) {
    std::string line;
    bool escape = false;
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (escape) {
            if (byte >= 0x40 && byte <= 0x7e && byte != '[') escape = false;
            continue;
        }
        if (byte == 0x1b) {
            escape = true;
        } else if (byte == '\r' || byte == '\n') {
            if (!line.empty() && line.back() != ' ') line += ' ';
        } else if (byte >= 32 && byte != 127) {
            line += c;
        }
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    const size_t first = line.find_first_not_of(' ');
    line = first == std::string::npos ? std::string() : line.substr(first);
    if (line.size() > MAX_DISCONNECT_TEXT) line.resize(MAX_DISCONNECT_TEXT);
    return line;
}

std::string sessionError(ssh_session session) {
    const char* text = session ? ssh_get_error(session) : nullptr;
    return text && *text ? text : "the connection failed";
}

// Why a session that libssh saw end has ended, for the log: a client that closed its socket
// or said goodbye has hung up; anything else broke the protocol.
std::string lostReason(ssh_session session) {
    static const char* const HANG_UPS[] = {"Socket error", "Received SSH_MSG_DISCONNECT"};
    const std::string error = sessionError(session);
    for (const char* hangUp : HANG_UPS) {
        if (error.starts_with(hangUp)) return "hung up";
    }
    return "ssh: " + error;
}

}  // namespace

SshConnection::SshConnection(asio::ip::tcp::socket socket, const asio::ip::tcp::endpoint& peer,
                             std::shared_ptr<ssh_bind_struct> bind, SshGate& gate,
                             std::chrono::milliseconds gathering)
    : socket_(std::move(socket)),
      bind_(std::move(bind)),
      gate_(gate),
      address_(peer.address().to_string()),
      label_(endpointText(peer) + " over SSH"),
      gathering_(gathering) {
    terminal_.utf8 = true;
    // libssh closes its descriptor by itself in whichever call finds the session failed (a
    // refused key exchange, garbage for a version, the client's disconnect or hang-up, a failed
    // write), and the number may go to another caller's socket at once. So it gets a duplicate
    // of its own, and the socket's descriptor stays Asio's alone, to wait on, linger and close.
    const int descriptor = ::fcntl(socket_.native_handle(), F_DUPFD_CLOEXEC, 0);
    if (descriptor < 0) {
        setupError_ = std::string("ssh: no descriptor for the session: ") + std::strerror(errno);
        return;
    }
    session_ = ssh_new();
    if (session_ == nullptr || ssh_bind_accept_fd(bind_.get(), session_, descriptor) != SSH_OK) {
        setupError_ = "ssh: " + sessionError(session_);
        if (session_ == nullptr || ssh_get_fd(session_) != descriptor) ::close(descriptor);
        return;
    }
    ssh_set_blocking(session_, 0);
    ssh_set_auth_methods(session_, SSH_AUTH_METHOD_PASSWORD | SSH_AUTH_METHOD_PUBLICKEY |
                                       SSH_AUTH_METHOD_INTERACTIVE);
    ssh_callbacks_init(&channelCallbacks_);
    channelCallbacks_.userdata = this;
    channelCallbacks_.channel_eof_function = &SshConnection::channelEof;
    channelCallbacks_.channel_close_function = &SshConnection::channelClosed;
}

SshConnection::~SshConnection() {
    if (heldMessage_) ssh_message_free(heldMessage_);
    if (event_ && session_) ssh_event_remove_session(event_, session_);
    if (event_) ssh_event_free(event_);
    if (session_) ssh_free(session_);
}

void SshConnection::start(Events& events) {
    events_ = &events;
    if (!setupError_.empty()) {
        end(setupError_, "");
        return;
    }
    schedulePump();
}

void SshConnection::schedulePump() {
    if (pumpPosted_ || life_.ended()) return;
    pumpPosted_ = true;
    asio::post(socket_.get_executor(), [self = shared_from_this()] { self->pump(); });
}

// One turn of the protocol. Every step may end the connection; the steps after it then do
// nothing.
void SshConnection::pump() {
    pumpPosted_ = false;
    if (life_.ended()) return;
    if (phase_ == Phase::KeyExchange) exchangeKeys();
    if (!life_.ended() && phase_ != Phase::KeyExchange && heldMessage_ == nullptr) {
        readPackets();
        handleMessages();
        readInput();
    }
    if (!life_.ended()) report();
    if (!life_.ended()) flushOutput();
    if (!life_.ended()) checkEnd();
    if (!life_.ended()) watchSocket();
}

void SshConnection::exchangeKeys() {
    const int status = ssh_handle_key_exchange(session_);
    if (status == SSH_AGAIN) return;
    if (status != SSH_OK) {
        end(lostReason(session_), "");
        return;
    }
    phase_ = Phase::Authenticating;
    event_ = ssh_event_new();
    if (event_ == nullptr || ssh_event_add_session(event_, session_) != SSH_OK) {
        end("ssh: no event for the session", "");
    }
}

// Reads what the socket holds, up to a bound per turn, and lets libssh parse it: channel data
// waits in the channel's buffer, everything else is queued as messages.
void SshConnection::readPackets() {
    for (int round = 0; round < ROUNDS_PER_TURN; ++round) {
        if (ssh_event_dopoll(event_, 0) != SSH_OK) break;
    }
}

// Answers the messages libssh has parsed, up to a bound per turn; when the bound stops it, the
// next turn comes at once (the rest may be parsed already, with nothing left in the socket).
void SshConnection::handleMessages() {
    for (int handled = 0; !life_.ended() && heldMessage_ == nullptr; ++handled) {
        if (handled == ROUNDS_PER_TURN) {
            schedulePump();
            return;
        }
        ssh_message message = ssh_message_get(session_);
        if (message == nullptr) return;
        if (!handleMessage(message)) ssh_message_free(message);
    }
}

// Answers one message; true when the message is held for an answer that comes later.
bool SshConnection::handleMessage(ssh_message message) {
    switch (ssh_message_type(message)) {
    case SSH_REQUEST_AUTH:
        return handleAuthentication(message);
    case SSH_REQUEST_SERVICE:
        if (std::string_view(ssh_message_service_service(message)) == "ssh-userauth") {
            ssh_message_service_reply_success(message);
            return false;
        }
        return refuse(message);
    case SSH_REQUEST_CHANNEL_OPEN:
        handleChannelOpen(message);
        return false;
    case SSH_REQUEST_CHANNEL:
        handleChannelRequest(message);
        return false;
    default:  // global requests: port forwarding from the server's side and the like
        return refuse(message);
    }
}

// Refuses a request the board does not serve; too many of them end the connection.
bool SshConnection::refuse(ssh_message message) {
    ssh_message_reply_default(message);
    if (++refusedRequests_ > MAX_REFUSED_REQUESTS) end("ssh: too many refused requests", "");
    return false;
}

// One session channel per caller; forwardings, agent and X11 channels and any second
// session are refused.
void SshConnection::handleChannelOpen(ssh_message message) {
    if (phase_ != Phase::Authenticated || channel_ != nullptr ||
        ssh_message_subtype(message) != SSH_CHANNEL_SESSION) {
        refuse(message);
        return;
    }
    channel_ = ssh_message_channel_request_open_reply_accept(message);
    if (channel_ == nullptr) {
        end("ssh: " + sessionError(session_), "");
        return;
    }
    ssh_set_channel_callbacks(channel_, &channelCallbacks_);
}

// A pty (the terminal's type and size), window changes and the shell are served; commands,
// subsystems (sftp, scp), X11, agent forwarding and environment variables are refused. A door
// link is served its subsystem and nothing else.
void SshConnection::handleChannelRequest(ssh_message message) {
    if (channel_ == nullptr || ssh_message_channel_request_channel(message) != channel_) {
        refuse(message);
        return;
    }
    if (login_.kind == TransportLogin::Kind::DoorLink) {
        handleLinkRequest(message);
        return;
    }
    switch (ssh_message_subtype(message)) {
    case SSH_CHANNEL_REQUEST_PTY:
        if (shellGranted_) break;
        terminal_.type = plainLine(messagePtyTerm(message)).substr(0, 40);
        terminal_.width = terminalSide(messagePtyWidth(message), TerminalInfo::DEFAULT_WIDTH);
        terminal_.height = terminalSide(messagePtyHeight(message), TerminalInfo::DEFAULT_HEIGHT);
        terminal_.mode = InputMode::Character;
        terminalChanged_ = true;
        ssh_message_channel_request_reply_success(message);
        return;
    case SSH_CHANNEL_REQUEST_WINDOW_CHANGE:
        terminal_.width = terminalSide(messagePtyWidth(message), terminal_.width);
        terminal_.height = terminalSide(messagePtyHeight(message), terminal_.height);
        terminalChanged_ = true;
        return;  // no answer is wanted
    case SSH_CHANNEL_REQUEST_SHELL:
        if (shellGranted_) break;
        shellGranted_ = true;
        phase_ = Phase::Shell;
        ssh_message_channel_request_reply_success(message);
        return;
    default:
        break;
    }
    refuse(message);
}

// The door link's channel carries door frames (read by the door link connection) once the door
// subsystem is granted; no pty, shell or command.
void SshConnection::handleLinkRequest(ssh_message message) {
    const char* subsystem = ssh_message_channel_request_subsystem(message);
    if (shellGranted_ || ssh_message_subtype(message) != SSH_CHANNEL_REQUEST_SUBSYSTEM ||
        subsystem == nullptr || std::string_view(subsystem) != DOOR_LINK_SUBSYSTEM) {
        refuse(message);
        return;
    }
    shellGranted_ = true;
    phase_ = Phase::Shell;
    terminal_.mode = InputMode::Character;
    ssh_message_channel_request_reply_success(message);
}

// The caller's bytes, from the channel into the inbox. libssh opens the client's window again
// (to 1.28 MB in libssh 0.10) at every read of the channel that finds less than half of that
// open, however much the channel holds already; so the channel is read only once the inbox is
// all reported, and then everything it holds is taken at once. A client that types ahead of
// the board so has at most its window in libssh and one window's worth in the inbox; one that
// sends past its window is ended.
void SshConnection::readInput() {
    if (!takesInput()) return;
    const int held = ssh_channel_poll(channel_, 0);
    if (held > 0 && static_cast<size_t>(held) > MAX_CHANNEL_HELD) {
        end("ssh: input past the channel's window", "");
        return;
    }
    if (inboxFrom_ < inbox_.size() || held <= 0) return;
    inbox_.clear();
    inboxFrom_ = 0;
    char buffer[WRITE_CHUNK];
    for (size_t left = static_cast<size_t>(held); left > 0;) {
        const int got =
            ssh_channel_read_nonblocking(channel_, buffer, std::min(left, sizeof buffer), 0);
        if (got <= 0) break;
        inbox_.append(buffer, static_cast<size_t>(got));
        left -= std::min(left, static_cast<size_t>(got));
    }
}

bool SshConnection::takesInput() const {
    return shellGranted_ && !life_.closing() && channel_ != nullptr && !peerGone_;
}

void SshConnection::channelEof(ssh_session, ssh_channel, void* self) {
    static_cast<SshConnection*>(self)->peerGone_ = true;
}

void SshConnection::channelClosed(ssh_session, ssh_channel, void* self) {
    static_cast<SshConnection*>(self)->peerGone_ = true;
}

// Reports in the order the session needs them: the terminal first, then that it is ready,
// then what was typed.
void SshConnection::report() {
    if (events_ == nullptr || life_.closing()) return;
    if (terminalChanged_) {
        terminalChanged_ = false;
        events_->connectionChanged();
        if (life_.closing()) return;
    }
    if (shellGranted_ && !life_.ready()) {
        life_.reportReady(*events_);
        if (life_.closing()) return;
    }
    // At most INPUT_PER_TURN a turn, as telnet reads them, so that what one turn makes the
    // board answer stays bounded; none while the session is behind (InputFlow).
    if (life_.ready() && inboxFrom_ < inbox_.size() && input_.mayRead()) {
        const std::string typed = inbox_.substr(inboxFrom_, INPUT_PER_TURN);
        inboxFrom_ += typed.size();
        input_.reported(typed.size());
        events_->connectionInput(typed);
        if (inboxFrom_ < inbox_.size()) schedulePump();
    }
}

void SshConnection::inputTaken(std::size_t bytes) {
    if (input_.taken(bytes)) schedulePump();
}

void SshConnection::send(SharedBytes bytes) {
    if (life_.closing() || !bytes || bytes->empty()) return;
    pendingBytes_ += bytes->size();
    outbox_.push_back(std::move(bytes));
    outputSoon();
}

void SshConnection::hurry() {
    if (life_.ended()) return;
    gathering_.hurry();
    schedulePump();
}

// A turn now, or, right after a write, once the gathering interval has passed.
void SshConnection::outputSoon() {
    const auto now = OutputGathering::Clock::now();
    if (gathering_.dueNow(now)) {
        schedulePump();
        return;
    }
    if (outputHeld_) return;
    outputHeld_ = true;
    auto& io = static_cast<asio::io_context&>(socket_.get_executor().context());
    asio::use_service<HeldOutput>(io).hold(gathering_.leaveAt(now), [self = shared_from_this()] {
        self->outputHeld_ = false;
        self->schedulePump();
    });
}

// Hands queued output to the channel while the client's window has room and libssh holds no
// unsent bytes of its own: so what waits on a slow caller waits here, where pendingBytes()
// counts it. What is queued goes as one write (one packet, one system call) as far as the
// window and WRITE_CHUNK allow, and, right after a write, only once the gathering interval has
// passed (a close or a hurry does not wait).
void SshConnection::flushOutput() {
    const auto now = OutputGathering::Clock::now();
    if (!outbox_.empty() && !life_.closing() && !gathering_.dueNow(now)) {
        outputSoon();
        return;
    }
    while (phase_ == Phase::Shell && !outbox_.empty() && !peerGone_) {
        if (ssh_get_status(session_) & SSH_WRITE_PENDING) return;
        const uint32_t window = ssh_channel_window_size(channel_);
        if (window == 0) return;
        // Several pieces are joined here, one buffer for each I/O thread, not each caller.
        thread_local std::string chunk;
        chunk.clear();
        const size_t length = gatherOutput(std::min(size_t{window}, WRITE_CHUNK), chunk);
        const char* data = chunk.empty() ? outbox_.front()->data() + outboxOffset_ : chunk.data();
        gathering_.wrote(now);
        const int written = ssh_channel_write(channel_, data, static_cast<uint32_t>(length));
        if (written == SSH_ERROR) {
            end("ssh: " + sessionError(session_), "");
            return;
        }
        if (written <= 0) return;
        dropSent(static_cast<size_t>(written));
    }
    if (life_.closing() && phase_ == Phase::Shell && outbox_.empty()) closeChannel();
}

// The next write's length, at most `most`: the front piece's rest alone when it fills the
// write or is all there is (written from the piece itself), else the pieces joined in `chunk`.
std::size_t SshConnection::gatherOutput(std::size_t most, std::string& chunk) const {
    const std::size_t front = outbox_.front()->size() - outboxOffset_;
    if (front >= most || outbox_.size() == 1) return std::min(front, most);
    chunk.assign(*outbox_.front(), outboxOffset_);
    for (auto piece = outbox_.begin() + 1; piece != outbox_.end() && chunk.size() < most; ++piece) {
        chunk.append(**piece, 0, most - chunk.size());
    }
    return chunk.size();
}

// `bytes` of the outbox are in the channel: the pieces they end are let go.
void SshConnection::dropSent(std::size_t bytes) {
    pendingBytes_ -= bytes;
    while (bytes > 0) {
        const std::size_t rest = outbox_.front()->size() - outboxOffset_;
        if (bytes < rest) {
            outboxOffset_ += bytes;
            return;
        }
        bytes -= rest;
        outbox_.pop_front();
        outboxOffset_ = 0;
    }
}

// The goodbye is out: the caller's shell ends as a shell would, and the client hangs up.
void SshConnection::closeChannel() {
    phase_ = Phase::Closing;
    ssh_channel_request_send_exit_status(channel_, 0);
    ssh_channel_send_eof(channel_);
    ssh_channel_close(channel_);
}

void SshConnection::checkEnd() {
    const int status = ssh_get_status(session_);
    const bool lost = (status & (SSH_CLOSED | SSH_CLOSED_ERROR)) != 0;
    if (!peerGone_ && !lost) return;
    end(life_.closeReasonOr(peerGone_ ? "hung up" : lostReason(session_)), "");
}

// Waits with Asio for the socket to be readable (and writable, while libssh holds unsent
// bytes). Asio's waits are edge-triggered: when bytes are left in the socket after a turn,
// the next turn is posted instead.
void SshConnection::watchSocket() {
    if (heldMessage_ != nullptr) return;  // nothing is read until the board has answered
    boost::system::error_code ignored;
    // A write may have read the socket too (libssh handles the packets it finds): what it read
    // waits in the channel, and the socket may never become readable for it. The channel is
    // read only once the inbox is all reported (readInput).
    const bool channelDue = takesInput() && inboxFrom_ == inbox_.size();
    if (socket_.available(ignored) > 0 || (channelDue && ssh_channel_poll(channel_, 0) > 0)) {
        schedulePump();
        return;
    }
    if (!readWaiting_) {
        readWaiting_ = true;
        socket_.async_wait(asio::ip::tcp::socket::wait_read,
                           [self = shared_from_this()](const boost::system::error_code& ec) {
                               self->readWaiting_ = false;
                               if (!ec) self->pump();
                           });
    }
    const bool unsent = (ssh_get_status(session_) & SSH_WRITE_PENDING) != 0;
    if (unsent && !writeWaiting_) {
        writeWaiting_ = true;
        socket_.async_wait(asio::ip::tcp::socket::wait_write,
                           [self = shared_from_this()](const boost::system::error_code& ec) {
                               self->writeWaiting_ = false;
                               if (!ec) self->pump();
                           });
    }
}

void SshConnection::close(SharedBytes goodbye, const std::string& reason) {
    if (life_.closing()) return;
    if (goodbye) {
        pendingBytes_ += goodbye->size();
        outbox_.push_back(std::move(goodbye));
    }
    life_.close(reason);
    if (phase_ == Phase::Shell) {
        schedulePump();
        return;
    }
    // Before the shell there is no terminal: what the caller was to read becomes the text of
    // the disconnect, which ssh clients show.
    std::string text;
    for (const SharedBytes& bytes : outbox_) text += *bytes;
    end(reason, plainLine(text));
}

void SshConnection::abort(const std::string& reason) {
    if (!life_.ended()) end(life_.closeReasonOr(reason), "");
}

// Lets libssh and the socket go: libssh closes its own descriptor (it may have done so already),
// the socket's lingers. The report follows from the event loop, and only once no password check
// is out for this connection.
void SshConnection::end(const std::string& reason, const std::string& goodbye) {
    if (!life_.end(reason)) return;
    outbox_.clear();
    pendingBytes_ = 0;
    if (session_ != nullptr && setupError_.empty()) {
        if (!goodbye.empty()) ssh_session_set_disconnect_message(session_, goodbye.c_str());
        if (peerGone_ || phase_ == Phase::Closing) {
            ssh_silent_disconnect(session_);
        } else {
            if (phase_ == Phase::KeyExchange) ssh_handle_key_exchange(session_);  // our version
            settleWrites();
            ssh_disconnect(session_);
        }
    }
    lingerAndClose();
    if (heldMessage_ == nullptr)
        life_.reportEndSoon(socket_.get_executor(), shared_from_this(), events_);
}

// libssh writes to the socket only after a poll has found it writable, and asks for that poll
// again after every write; ssh_disconnect closes the socket right after queueing its message.
// So before it, polls without waiting until nothing is queued and no poll is asked for: the
// message then goes out at once. A socket that stays full loses it, as it would anyway.
void SshConnection::settleWrites() {
    for (int poll = 0; poll < SETTLE_POLLS; ++poll) {
        const bool queued = (ssh_get_status(session_) & SSH_WRITE_PENDING) != 0;
        const bool asked = (ssh_get_poll_flags(session_) & SSH_WRITE_PENDING) != 0;
        if (!queued && !asked) return;
        if (event_ != nullptr) {
            ssh_event_dopoll(event_, 0);
        } else {
            ssh_handle_key_exchange(session_);
        }
    }
}

void SshConnection::reportEnd() {
    if (events_ != nullptr) life_.reportEnd(*events_);
}

// Closing a socket with unread input makes the kernel reset the connection, which can wipe
// the disconnect message before the client reads it. So the board stops sending, reads and
// drops what still comes for a moment, and then closes.
void SshConnection::lingerAndClose() {
    boost::system::error_code ignored;
    socket_.cancel(ignored);
    socket_.shutdown(asio::ip::tcp::socket::shutdown_send, ignored);
    auto timer = std::make_shared<asio::steady_timer>(socket_.get_executor(), LINGER);
    auto self = shared_from_this();
    auto buffer = std::make_shared<std::array<char, 1024>>();
    auto drain = std::make_shared<std::function<void()>>();
    *drain = [self, timer, buffer, drain] {
        self->socket_.async_read_some(
            asio::buffer(*buffer),
            [self, timer, drain](const boost::system::error_code& ec, std::size_t) {
                if (ec) {
                    timer->cancel();
                    boost::system::error_code ignoredClose;
                    self->socket_.close(ignoredClose);
                    *drain = nullptr;
                    return;
                }
                (*drain)();
            });
    };
    timer->async_wait([self](const boost::system::error_code& ec) {
        if (ec) return;
        boost::system::error_code ignoredClose;
        self->socket_.close(ignoredClose);
    });
    (*drain)();
}

}  // namespace server
