// Fuzz target: a client's bytes into one SSH connection of the board (the real libssh server
// session with the board's settings and host key, driven by the event loop as the board drives
// it) over a socket pair, the client hanging up after them. Checks that the connection ends,
// reports its end once and reports nothing after it.
#include "board/DataDirectory.h"
#include "board/ssh/SshConnection.h"
#include "board/ssh/SshHostKey.h"
#include "board/ssh/SshServerSettings.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// The board's answers: signup open, no key of any account, every password wrong (answered from
// the event loop, as the board answers).
struct RefusingGate : server::SshGate {
    explicit RefusingGate(asio::io_context& loop) : io(loop) {}
    bool signupEnabled() const override { return true; }
    void checkKey(const std::string&, const std::string&, const server::SshPublicKey&, bool,
                  KeyDone done) override {
        asio::post(io, [done = std::move(done)] { done("", false); });
    }
    void checkPassword(const std::string&, const std::string&, std::string, Waiting waiting,
                       PasswordDone done) override {
        asio::post(io, [waiting = std::move(waiting), done = std::move(done)] {
            waiting(0);
            done(PasswordVerdict::Wrong, "");
        });
    }
    asio::io_context& io;
};

struct Recorder : server::Connection::Events {
    void connectionReady() override { check(); }
    void connectionInput(std::string_view) override { check(); }
    void connectionChanged() override { check(); }
    void connectionEnded(const std::string&) override {
        check();
        ++ends;
    }
    void check() const {
        if (ends > 0) std::abort();  // nothing may come after the end
    }
    int ends = 0;
};

std::shared_ptr<ssh_bind_struct> settings() {
    static std::shared_ptr<ssh_bind_struct> made = [] {
        std::string folder = (std::filesystem::temp_directory_path() / "fuzz-ssh-XXXXXX").string();
        if (mkdtemp(folder.data()) == nullptr) std::abort();
        const std::string path = folder + "/" + server::SSH_HOST_KEY_FILE;
        server::SshHostKey key;
        std::string cause;
        if (!key.create(path, cause)) std::abort();
        std::filesystem::remove_all(folder);
        auto bind = server::makeSshServerSettings(key, cause);
        if (!bind) std::abort();
        return bind;
    }();
    return made;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return 0;
    fcntl(pair[1], F_SETFL, O_NONBLOCK);
    for (size_t done = 0; done < size;) {  // what the socket takes; the rest is cut off
        const ssize_t wrote = write(pair[1], data + done, size - done);
        if (wrote <= 0) break;
        done += static_cast<size_t>(wrote);
    }
    shutdown(pair[1], SHUT_WR);

    asio::io_context io;
    asio::ip::tcp::socket socket(io);
    boost::system::error_code ignored;
    socket.assign(asio::ip::tcp::v4(), pair[0], ignored);
    RefusingGate gate(io);
    Recorder recorder;
    const asio::ip::tcp::endpoint peer(asio::ip::make_address("127.0.0.1"), 40000);
    auto connection =
        std::make_shared<server::SshConnection>(std::move(socket), peer, settings(), gate);
    connection->start(recorder);
    // The board's own end of a call that does not end: its login time (here: two seconds).
    asio::steady_timer loginTime(io, std::chrono::seconds(2));
    loginTime.async_wait([&](const boost::system::error_code& ec) {
        if (!ec) connection->abort("login time up");
    });
    while (recorder.ends == 0 && io.run_one() > 0) {}
    loginTime.cancel();
    io.run_for(std::chrono::milliseconds(0));
    close(pair[1]);
    if (recorder.ends != 1) std::abort();
    return 0;
}
