// The real OpenSSH client for the end-to-end tests, run on a pseudo-terminal as a caller would
// run it: keys typed, the screen read (ANSI sequences taken out), the window resized, and its
// exit status. It reads no configuration file and uses no agent.
#pragma once

#include "tests/support/ScreenText.h"

#include <sys/types.h>
#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace servertest {

class SshTestClient {
public:
    struct Options {
        std::string user = "new";
        std::string knownHosts;  // the known_hosts file; empty: none is kept or checked
        std::string strictHostKeys = "accept-new";  // StrictHostKeyChecking
        std::string hostKeyAlias;  // HostKeyAlias: known_hosts entries apart from the port
        std::string identity;      // a private key to log in with; empty: no public key
        std::string methods;       // PreferredAuthentications; empty: the client's choice
        std::string term = "xterm-256color";
        int columns = 80;
        int rows = 24;
        std::vector<std::string> more;     // more words for ssh before the host, such as -o X=Y
        std::vector<std::string> command;  // a command to run instead of the shell
    };

    static constexpr std::chrono::milliseconds WAIT{10000};

    SshTestClient(int port, Options options);
    ~SshTestClient();  // ends the client if it still runs
    SshTestClient(const SshTestClient&) = delete;
    SshTestClient& operator=(const SshTestClient&) = delete;

    bool started() const { return pid_ > 0; }

    // Keys as typed; a line ends with the Enter key (CR).
    void send(std::string_view keys);
    void sendLine(std::string_view text) { send(std::string(text) + "\r"); }
    // A flood: `keys` typed again and again, the screen not read, until the client takes no
    // more of them for a second or `most` bytes are typed; the bytes typed.
    std::size_t sendUntilStalled(std::string_view keys, std::size_t most);

    // Reads until `text` shows after what earlier waits took, and takes the screen up to it;
    // nothing after `timeout`.
    std::optional<std::string> waitFor(std::string_view text,
                                       std::chrono::milliseconds timeout = WAIT);
    // The terminal gets a new size; the client tells the board (SIGWINCH).
    void resize(int columns, int rows);
    // Waits for the client to end; its exit status (255: ssh's own failure), -1 after `timeout`.
    int waitForExit(std::chrono::milliseconds timeout = WAIT);
    // What the screen shows that no wait has taken yet.
    const std::string& pendingText() const { return screen_.pending(); }

private:
    bool readSome(std::chrono::milliseconds timeout);

    pid_t pid_ = -1;
    int terminal_ = -1;  // the pseudo-terminal's master side
    int exitStatus_ = -1;
    testsupport::ScreenText screen_;
};

}  // namespace servertest
