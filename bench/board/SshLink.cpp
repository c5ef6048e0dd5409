// A bbsload caller over SSH: libssh's client side on the caller's connected socket, driven
// without blocking from the generator thread (key exchange, the password, a session channel
// with an xterm pty and a shell, then the channel's bytes both ways). A door-hub caller logs in
// with its board's key instead, asks for the door subsystem, sends the door's hello and then
// speaks door frames. Asio only waits for the socket; libssh owns the descriptor, so each caller
// costs one. The board's host key is not checked: bbsload calls only the loopback board it is
// pointed at.
#include "bench/board/LoadLinks.h"
#include "board/accounts/LinkedBoards.h"
#include "board/door/DoorProtocol.h"

#include <libssh/libssh.h>

namespace load {
namespace {

class SshLink : public Link, public std::enable_shared_from_this<SshLink> {
public:
    enum class Step { Connect, Authenticate, OpenChannel, RequestPty, RequestShell, Open };

    SshLink(asio::io_context& io, LinkOwner& owner, const Credentials& credentials, bool door)
        : socket_(io), owner_(owner), credentials_(credentials), door_(door) {}

    ~SshLink() override {
        letGo();
        if (key_ != nullptr) ssh_key_free(key_);
    }

    void open(const asio::ip::tcp::endpoint& board, const asio::ip::address& source) override {
        connectFrom(socket_, source, board,
                    [self = shared_from_this()](const boost::system::error_code& ec) {
                        if (ec) return self->fail();
                        if (!self->startSession()) return self->fail();
                        self->turn();
                    });
    }

    void write(std::string_view typed) override {
        if (closed_) return;
        if (door_) {
            server::appendDoorData(outbox_, typed);
        } else {
            outbox_.append(typed);
        }
        scheduleTurn();
    }

    void close() override {
        closed_ = true;
        letGo();
    }

private:
    // libssh takes the connected descriptor; Asio keeps it only to wait on.
    bool startSession() {
        session_ = ssh_new();
        if (session_ == nullptr) return false;
        int descriptor = socket_.native_handle();
        const int quiet = SSH_LOG_NOLOG;
        const bool noConfig = false;
        ssh_options_set(session_, SSH_OPTIONS_FD, &descriptor);
        ssh_options_set(session_, SSH_OPTIONS_HOST, "127.0.0.1");
        const std::string user =
            door_ ? std::string(server::DOOR_LINK_USER_PREFIX) + credentials_.boardName
                  : credentials_.userId;
        ssh_options_set(session_, SSH_OPTIONS_USER, user.c_str());
        ssh_options_set(session_, SSH_OPTIONS_LOG_VERBOSITY, &quiet);
        ssh_options_set(session_, SSH_OPTIONS_PROCESS_CONFIG, &noConfig);
        ssh_set_blocking(session_, 0);
        return true;
    }

    // Asio lets the descriptor go first (its waits cancelled), then libssh closes it: so it is
    // closed exactly once.
    void letGo() {
        boost::system::error_code ignored;
        if (session_ != nullptr) {
            if (socket_.is_open()) socket_.release(ignored);
            if (channel_ != nullptr) ssh_channel_free(channel_);
            channel_ = nullptr;
            ssh_silent_disconnect(session_);
            ssh_free(session_);
            session_ = nullptr;
        } else {
            socket_.close(ignored);
        }
    }

    void scheduleTurn() {
        if (turnPosted_ || session_ == nullptr) return;
        turnPosted_ = true;
        asio::post(socket_.get_executor(), [self = shared_from_this()] {
            self->turnPosted_ = false;
            self->turn();
        });
    }

    // One turn: the handshake moves on, the channel's bytes are reported, queued bytes go out;
    // then a wait for the socket (or another turn at once while bytes wait in it: Asio's waits
    // are edge-triggered).
    void turn() {
        if (closed_) return;
        if (!handshake()) return fail();
        if (step_ == Step::Open) {
            if (!opened_) {
                opened_ = true;
                owner_.linkOpen(door_ ? Arrival::AtGameMenu : Arrival::AtBoardMenu);
                if (closed_) return;
            }
            if (!exchange()) return fail();
            if (closed_) return;
        }
        boost::system::error_code ignored;
        if (socket_.available(ignored) > 0) return scheduleTurn();
        if (!readWaiting_) {
            readWaiting_ = true;
            socket_.async_wait(asio::ip::tcp::socket::wait_read,
                               [self = shared_from_this()](const boost::system::error_code& ec) {
                                   self->readWaiting_ = false;
                                   if (!ec) self->turn();
                               });
        }
        const bool unsent = (ssh_get_status(session_) & SSH_WRITE_PENDING) != 0;
        if ((unsent || !outbox_.empty()) && !writeWaiting_) {
            writeWaiting_ = true;
            socket_.async_wait(asio::ip::tcp::socket::wait_write,
                               [self = shared_from_this()](const boost::system::error_code& ec) {
                                   self->writeWaiting_ = false;
                                   if (!ec) self->turn();
                               });
        }
    }

    // Moves the handshake on as far as the bytes so far allow; false when it failed.
    bool handshake() {
        for (;;) {
            int status = SSH_OK;
            switch (step_) {
            case Step::Connect:
                status = ssh_connect(session_);
                break;
            case Step::Authenticate:
                status = authenticate();
                if (status == SSH_AUTH_AGAIN) return true;
                if (status != SSH_AUTH_SUCCESS) return false;
                break;
            case Step::OpenChannel:
                if (channel_ == nullptr) channel_ = ssh_channel_new(session_);
                status = ssh_channel_open_session(channel_);
                break;
            case Step::RequestPty:
                // A door link has no pty: its terminal is in the hello.
                status = door_ ? SSH_OK : ssh_channel_request_pty_size(channel_, "xterm", 80, 24);
                break;
            case Step::RequestShell:
                status = door_
                             ? ssh_channel_request_subsystem(channel_, server::DOOR_LINK_SUBSYSTEM)
                             : ssh_channel_request_shell(channel_);
                if (status == SSH_OK && door_) sayHello();
                break;
            case Step::Open:
                return true;
            }
            if (status == SSH_AGAIN) return true;
            if (status == SSH_ERROR) return false;
            step_ = static_cast<Step>(static_cast<int>(step_) + 1);
        }
    }

    int authenticate() {
        if (!door_) return ssh_userauth_password(session_, nullptr, credentials_.password.c_str());
        if (key_ == nullptr && ssh_pki_import_privkey_file(credentials_.keyFile.c_str(), nullptr,
                                                           nullptr, nullptr, &key_) != SSH_OK) {
            return SSH_AUTH_ERROR;
        }
        return ssh_userauth_publickey(session_, nullptr, key_);
    }

    // The door's hello, first on the channel: the caller as its board's drop file would say.
    void sayHello() {
        server::DoorHello hello;
        hello.alias = credentials_.userId;
        hello.board = credentials_.boardName;
        hello.node = credentials_.node;
        hello.seconds = 3 * 3600;
        std::string frame;
        server::appendDoorFrame(frame, server::DoorFrameKind::Hello,
                                server::encodeDoorHello(hello));
        outbox_.insert(0, frame);
    }

    // What the board sent: its bytes for the caller, out of their frames for a door.
    bool report(std::string_view bytes) {
        if (!door_) {
            owner_.linkBytes(bytes);
            return true;
        }
        std::string why;
        if (!frames_.feed(bytes, why)) return false;
        for (server::DoorFrame frame; frames_.next(frame);) {
            if (frame.kind != server::DoorFrameKind::Data) return false;  // the call is over
            owner_.linkBytes(frame.payload);
            if (closed_) return true;
        }
        return true;
    }

    // The channel's bytes in, queued keys out; false when the board hung up.
    bool exchange() {
        char buffer[8192];
        int got = 0;
        while ((got = ssh_channel_read_nonblocking(channel_, buffer, sizeof buffer, 0)) > 0) {
            if (!report({buffer, static_cast<size_t>(got)})) return false;
            if (closed_) return true;
        }
        if (got == SSH_ERROR || ssh_channel_is_eof(channel_) || !ssh_is_connected(session_))
            return false;
        while (!outbox_.empty()) {
            const int wrote =
                ssh_channel_write(channel_, outbox_.data(), static_cast<uint32_t>(outbox_.size()));
            if (wrote == SSH_ERROR) return false;
            if (wrote <= 0) break;
            outbox_.erase(0, static_cast<size_t>(wrote));
        }
        return true;
    }

    void fail() {
        if (closed_) return;
        close();
        owner_.linkFailed();
    }

    asio::ip::tcp::socket socket_;
    LinkOwner& owner_;
    Credentials credentials_;
    bool door_;                       // a linked board's door caller (door-hub)
    ssh_key key_ = nullptr;           // door: the board's key
    server::DoorFrameReader frames_;  // door: the hub's frames
    ssh_session session_ = nullptr;
    ssh_channel channel_ = nullptr;
    Step step_ = Step::Connect;
    std::string outbox_;  // keys for the board not yet taken by libssh
    bool opened_ = false;
    bool turnPosted_ = false;
    bool readWaiting_ = false;
    bool writeWaiting_ = false;
    bool closed_ = false;
};

}  // namespace

std::shared_ptr<Link> makeSshLink(asio::io_context& io, LinkOwner& owner,
                                  const Credentials& credentials, int) {
    return std::make_shared<SshLink>(io, owner, credentials, false);
}

std::shared_ptr<Link> makeDoorHubLink(asio::io_context& io, LinkOwner& owner,
                                      const Credentials& credentials, int) {
    return std::make_shared<SshLink>(io, owner, credentials, true);
}

}  // namespace load
