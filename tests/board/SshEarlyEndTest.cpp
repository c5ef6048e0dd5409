// An SSH connection that ends before its keys are exchanged (a version line refused, a client
// gone mid-handshake, a key exchange refused), where libssh closes its descriptor by itself in
// the middle of a turn. On the board the kernel may give that number to the next socket
// accepted on another thread before the turn is over; here the reuse is made certain: this test
// program stands in for close(), and right after the first close of a descriptor of the
// connection's socket it puts a bystander socket at the number let go. The connection must then
// end without touching the bystander (no shutdown, no close, no read), and end once. In-process,
// on one event loop, over socket pairs, with the real libssh on both sides.
#include "board/DataDirectory.h"
#include "board/ssh/SshConnection.h"
#include "board/ssh/SshHostKey.h"
#include "board/ssh/SshServerSettings.h"
#include "tests/support/TempFolder.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <libssh/libssh.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <memory>
#include <string>

namespace {

// The close() trap: armed with a socket's identity, it fires on the first close of any
// descriptor of that socket and duplicates `bystander` onto the number just freed.
struct CloseTrap {
    bool armed = false;
    dev_t device = 0;
    ino_t inode = 0;
    int bystander = -1;  // the socket to put at the number
    int placedAt = -1;   // where it went; -1 while the trap has not fired
};
CloseTrap trap;

using CloseFunction = int (*)(int);

// The close() this one stands in for: a sanitizer's, which keeps its books on descriptors,
// or else the C library's.
CloseFunction nextClose() {
    static const CloseFunction found = [] {
        void* sanitizer = dlsym(RTLD_DEFAULT, "__interceptor_close");
        return reinterpret_cast<CloseFunction>(sanitizer ? sanitizer : dlsym(RTLD_NEXT, "close"));
    }();
    return found;
}

bool sameSocket(int descriptor, dev_t device, ino_t inode) {
    struct stat status {};
    return fstat(descriptor, &status) == 0 && status.st_dev == device && status.st_ino == inode;
}

}  // namespace

extern "C" int close(int descriptor) {
    const bool caught = trap.armed && sameSocket(descriptor, trap.device, trap.inode);
    const int result = nextClose()(descriptor);
    if (caught && result == 0) {
        trap.armed = false;
        trap.placedAt = fcntl(trap.bystander, F_DUPFD_CLOEXEC, descriptor);
    }
    return result;
}

namespace {

using namespace std::chrono_literals;

// The board's answers; none is asked for before the keys are exchanged.
struct NoGate : server::SshGate {
    bool signupEnabled() const override { return false; }
    void checkKey(const std::string&, const std::string&, const server::SshPublicKey&, bool,
                  KeyDone done) override {
        done("", false);
    }
    void checkPassword(const std::string&, const std::string&, std::string, Waiting,
                       PasswordDone done) override {
        done(PasswordVerdict::Wrong, "");
    }
};

struct Recorder : server::Connection::Events {
    void connectionReady() override { ++reports; }
    void connectionInput(std::string_view) override { ++reports; }
    void connectionChanged() override { ++reports; }
    void connectionEnded(const std::string& why) override {
        ++ends;
        reason = why;
    }
    int reports = 0;
    int ends = 0;
    std::string reason;
};

std::shared_ptr<ssh_bind_struct> boardSettings() {
    static std::shared_ptr<ssh_bind_struct> made = [] {
        testsupport::TempFolder folder("ssh-early-end");
        server::SshHostKey key;
        std::string cause;
        const std::string path = folder.path(server::SSH_HOST_KEY_FILE).string();
        if (!key.create(path, cause)) return std::shared_ptr<ssh_bind_struct>();
        return server::makeSshServerSettings(key, cause);
    }();
    return made;
}

// A libssh client on the other end of the pair, driven without blocking between the board's
// turns, that offers only key exchange methods the board does not take.
class RefusedClient {
public:
    explicit RefusedClient(int descriptor) : session_(ssh_new()) {
        const int quiet = SSH_LOG_NOLOG;
        const bool noConfig = false;
        ssh_options_set(session_, SSH_OPTIONS_FD, &descriptor);
        ssh_options_set(session_, SSH_OPTIONS_HOST, "board");
        ssh_options_set(session_, SSH_OPTIONS_LOG_VERBOSITY, &quiet);
        ssh_options_set(session_, SSH_OPTIONS_PROCESS_CONFIG, &noConfig);
        ssh_options_set(session_, SSH_OPTIONS_KEY_EXCHANGE, "diffie-hellman-group14-sha256");
        ssh_set_blocking(session_, 0);
    }
    ~RefusedClient() { ssh_free(session_); }
    RefusedClient(const RefusedClient&) = delete;
    RefusedClient& operator=(const RefusedClient&) = delete;
    void step() {
        if (!done_) done_ = ssh_connect(session_) != SSH_AGAIN;
    }

private:
    ssh_session session_;
    bool done_ = false;
};

struct EarlyEnd {
    const char* what;
    std::string bytes;  // what the client sends; nothing: a libssh client whose methods are refused
    bool hangsUp;       // the client ends its sending after the bytes
};

TEST(SshEarlyEnd, LeavesReusedNumber) {
    ASSERT_TRUE(boardSettings());
    const std::string version = "SSH-2.0-OpenSSH_9.2\r\n";
    const EarlyEnd cases[] = {
        {"a version line refused", std::string(64, '\n') + version, false},
        {"a client gone mid-handshake", version, true},
        {"a key exchange refused", "", false},
    };
    for (const EarlyEnd& test : cases) {
        SCOPED_TRACE(test.what);
        int pair[2];
        int bystander[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, bystander), 0);
        struct stat board {};
        ASSERT_EQ(fstat(pair[0], &board), 0);
        struct stat other {};
        ASSERT_EQ(fstat(bystander[0], &other), 0);

        asio::io_context io;
        asio::ip::tcp::socket socket(io);
        boost::system::error_code ec;
        socket.assign(asio::ip::tcp::v4(), pair[0], ec);
        ASSERT_FALSE(ec);
        NoGate gate;
        Recorder recorder;
        const asio::ip::tcp::endpoint peer(asio::ip::make_address("127.0.0.1"), 40000);
        trap = CloseTrap{true, board.st_dev, board.st_ino, bystander[0], -1};
        auto connection =
            std::make_shared<server::SshConnection>(std::move(socket), peer, boardSettings(), gate);
        connection->start(recorder);

        std::unique_ptr<RefusedClient> client;
        if (test.bytes.empty()) {
            client = std::make_unique<RefusedClient>(pair[1]);
        } else {
            ASSERT_EQ(write(pair[1], test.bytes.data(), test.bytes.size()),
                      static_cast<ssize_t>(test.bytes.size()));
            if (test.hangsUp) shutdown(pair[1], SHUT_WR);
        }
        // A connection that does not end by itself is ended as the board's login time would.
        asio::steady_timer loginTime(io, 10s);
        loginTime.async_wait([&](const boost::system::error_code& waitError) {
            if (!waitError) connection->abort("login time up");
        });
        while (recorder.ends == 0) {
            if (client) client->step();
            io.run_one_for(10ms);
        }
        loginTime.cancel();
        // The client lets its end go (libssh closes it with its session), so the board's linger
        // reads the hang-up and closes.
        if (client) {
            client.reset();
        } else {
            close(pair[1]);
        }
        connection.reset();
        io.run();
        trap.armed = false;

        EXPECT_NE(recorder.reason, "login time up") << "libssh found the session failed";
        EXPECT_EQ(recorder.ends, 1);
        EXPECT_EQ(recorder.reports, 0);
        ASSERT_GE(trap.placedAt, 0) << "the connection's socket had a descriptor closed";
        EXPECT_TRUE(sameSocket(trap.placedAt, other.st_dev, other.st_ino))
            << "the bystander keeps its number";
        char byte = 0;
        const ssize_t heard = recv(bystander[1], &byte, 1, MSG_DONTWAIT);
        const int heardError = errno;
        EXPECT_EQ(heard, -1) << "the bystander's sending was not shut down";
        EXPECT_EQ(heardError, EAGAIN);
        EXPECT_EQ(send(bystander[1], "x", 1, MSG_NOSIGNAL), 1);
        EXPECT_EQ(recv(trap.placedAt, &byte, 1, MSG_DONTWAIT), 1)
            << "the bystander's number still reads the bystander's own socket";

        if (trap.placedAt >= 0) close(trap.placedAt);
        close(bystander[0]);
        close(bystander[1]);
    }
}

}  // namespace
