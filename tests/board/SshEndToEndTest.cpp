// The real bbshost called with the real OpenSSH client on a pseudo-terminal: password,
// keyboard-interactive and public-key logins, signup as `new`, throttling shared with telnet,
// a telnet and an SSH caller in one room, the terminal's type and size, the host key across a
// restart, what is refused, the shared limits, and hostile clients that must disturb nobody.
#include "BoardProcess.h"
#include "SshTestClient.h"
#include "TelnetTestClient.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <libssh/libssh.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <thread>

namespace servertest {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* USER_ID_PROMPT = "User-ID (or NEW): ";
constexpr const char* BOARD_PROMPT = "Your choice: ";
constexpr const char* MODULE_PROMPT = "Quizmoot - your choice: ";

std::string readText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Any caller (telnet or SSH) at the board menu goes into room `room` of the game.
template <class Caller>
void enterRoom(Caller& caller, int room) {
    caller.sendLine("1");
    ASSERT_TRUE(caller.waitFor(MODULE_PROMPT)) << caller.pendingText();
    caller.sendLine(std::to_string(room));
    ASSERT_TRUE(caller.waitFor("You are in room " + std::to_string(room))) << caller.pendingText();
}

// Any caller whose signup dialogue has begun signs up as `userId`, up to the board menu.
template <class Caller>
void signUp(Caller& caller, const std::string& userId, const std::string& password) {
    ASSERT_TRUE(caller.waitFor("Choose a user-ID")) << caller.pendingText();
    caller.sendLine(userId);
    ASSERT_TRUE(caller.waitFor("Choose a password"));
    caller.sendLine(password);
    ASSERT_TRUE(caller.waitFor("again: "));
    caller.sendLine(password);
    ASSERT_TRUE(caller.waitFor(BOARD_PROMPT)) << caller.pendingText();
}

// A raw TCP connection to the board, for clients that are no SSH client.
class RawClient {
public:
    explicit RawClient(int port) : fd_(socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            close(fd_);
            fd_ = -1;
        }
    }
    ~RawClient() {
        if (fd_ >= 0) close(fd_);
    }
    bool connected() const { return fd_ >= 0; }
    // Sends what the board takes; a board that has closed makes the rest go nowhere.
    void send(const std::string& bytes) {
        for (size_t done = 0; done < bytes.size();) {
            const ssize_t wrote =
                ::send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
            if (wrote <= 0) return;
            done += static_cast<size_t>(wrote);
        }
    }
    // True when the board closes the connection within `timeout`; what came is kept.
    bool waitForClose(std::chrono::milliseconds timeout) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        char buffer[4096];
        while (std::chrono::steady_clock::now() < deadline) {
            pollfd ready{fd_, POLLIN, 0};
            if (poll(&ready, 1, 50) <= 0) continue;
            const ssize_t got = recv(fd_, buffer, sizeof buffer, 0);
            if (got <= 0) return true;
            received_.append(buffer, static_cast<size_t>(got));
        }
        return false;
    }
    const std::string& received() const { return received_; }

private:
    int fd_;
    std::string received_;
};

class Ssh : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(board_.ok()) << board_.log();
        board_.setOption("TICKSECS", "5");
        folder_ = fs::path(board_.directory()).parent_path();
    }

    void TearDown() override {
        if (!board_.running()) return;
        EXPECT_EQ(board_.stop(), 0) << board_.log();
        EXPECT_NE(board_.log().find("board stopped"), std::string::npos) << board_.log();
    }

    void startBoard() { ASSERT_TRUE(board_.start()) << board_.log(); }

    std::unique_ptr<SshTestClient> ssh(SshTestClient::Options options) {
        if (options.knownHosts.empty()) options.knownHosts = (folder_ / "known_hosts").string();
        auto client = std::make_unique<SshTestClient>(board_.sshPort(), options);
        EXPECT_TRUE(client->started());
        return client;
    }

    // An SSH caller logged in with a password, by `method`, at the board menu.
    std::unique_ptr<SshTestClient> sshLogin(const std::string& user, const std::string& password,
                                            const std::string& method = "password") {
        SshTestClient::Options options;
        options.user = user;
        options.methods = method;
        auto client = ssh(options);
        EXPECT_TRUE(client->waitFor(method == "password" ? "password: " : "Password: "))
            << client->pendingText();
        client->sendLine(password);
        EXPECT_TRUE(client->waitFor(BOARD_PROMPT)) << client->pendingText();
        return client;
    }

    std::unique_ptr<TelnetTestClient> telnet() {
        auto client = std::make_unique<TelnetTestClient>(board_.port());
        EXPECT_TRUE(client->waitFor(USER_ID_PROMPT)) << client->pendingText();
        return client;
    }

    // The sysop logged in over telnet, at the board menu.
    std::unique_ptr<TelnetTestClient> telnetSysop() {
        auto client = telnet();
        client->sendLine("Sysop");
        EXPECT_TRUE(client->waitFor("Password: "));
        client->sendLine(SYSOP_PASSWORD);
        EXPECT_TRUE(client->waitFor(BOARD_PROMPT)) << client->pendingText();
        return client;
    }

    // A key pair made by ssh-keygen; returns the private key's file.
    std::string keygen(const std::string& name, const std::vector<std::string>& kind) {
        const std::string file = (folder_ / name).string();
        std::string command = "ssh-keygen -q -N '' -C " + name + " -f " + file;
        for (const std::string& word : kind) command += " " + word;
        EXPECT_EQ(std::system((command + " >/dev/null 2>&1").c_str()), 0) << command;
        return file;
    }

    // `bbshost ssh-fingerprint DIR`: the fingerprint line and the public key line.
    std::pair<std::string, std::string> publishedHostKey() {
        const std::string out = (folder_ / "fingerprint.txt").string();
        EXPECT_EQ(std::system((std::string(BBSHOST_PATH) + " ssh-fingerprint " +
                               board_.directory() + " >" + out)
                                  .c_str()),
                  0);
        std::istringstream lines(readText(out));
        std::string fingerprint, publicKey;
        std::getline(lines, fingerprint);
        std::getline(lines, publicKey);
        return {fingerprint.substr(0, fingerprint.find(' ')), publicKey};
    }

    BoardProcess board_;
    fs::path folder_;  // beside the board: keys and known_hosts of the tests' clients
};

// Password logins, by either method, go straight to the board menu and log off.
TEST_F(Ssh, PasswordLogins) {
    startBoard();
    struct Method {
        const char* name;
        const char* prompt;  // as the ssh client asks
    };
    for (const Method& method : {Method{"password", "Sysop@127.0.0.1's password: "},
                                 Method{"keyboard-interactive", "(Sysop@127.0.0.1) Password: "}}) {
        SshTestClient::Options options;
        options.user = "Sysop";
        options.methods = method.name;
        auto client = ssh(options);
        ASSERT_TRUE(client->waitFor(method.prompt)) << method.name << client->pendingText();
        client->sendLine(SYSOP_PASSWORD);
        const auto screen = client->waitFor(BOARD_PROMPT);
        ASSERT_TRUE(screen) << method.name << client->pendingText();
        EXPECT_NE(screen->find("Quizmoot BBS"), std::string::npos) << *screen;
        EXPECT_EQ(screen->find(USER_ID_PROMPT), std::string::npos)
            << "no second login: " << *screen;
        EXPECT_EQ(screen->find(SYSOP_PASSWORD), std::string::npos) << "never echoed";
        client->sendLine("G");
        EXPECT_TRUE(client->waitFor("Goodbye, Sysop. Thanks for calling!")) << method.name;
        EXPECT_EQ(client->waitForExit(), 0) << method.name << client->pendingText();
        EXPECT_TRUE(board_.waitForLog("user Sysop (logoff)", 5s)) << board_.log();
    }
    EXPECT_NE(board_.log().find("over SSH"), std::string::npos) << board_.log();
    EXPECT_EQ(board_.log().find(SYSOP_PASSWORD), std::string::npos) << "never logged";
}

// Public keys made by ssh-keygen log in without a password.
TEST_F(Ssh, PublicKeyLogins) {
    startBoard();
    const std::vector<std::vector<std::string>> kinds = {
        {"-t", "ed25519"}, {"-t", "ecdsa", "-b", "384"}, {"-t", "rsa", "-b", "3072"}};
    for (const auto& kind : kinds) {
        const std::string key = keygen("key-" + kind[1], kind);
        ASSERT_EQ(
            board_.runTool("user sshkey add " + board_.directory() + " sysop " + key + ".pub"), 0)
            << board_.log();
        SshTestClient::Options options;
        options.user = "sysop";
        options.identity = key;
        options.methods = "publickey";
        options.more = {"-o", "BatchMode=yes"};  // no password could be asked
        auto client = ssh(options);
        ASSERT_TRUE(client->waitFor(BOARD_PROMPT)) << kind[1] << client->pendingText();
        client->sendLine("g");
        EXPECT_EQ(client->waitForExit(), 0) << kind[1];
        EXPECT_TRUE(board_.waitForLog("user Sysop (logoff)", 5s));
    }
    // A key that is not the account's is refused like any wrong login.
    SshTestClient::Options stranger;
    stranger.user = "Sysop";
    stranger.identity = keygen("stranger", {"-t", "ed25519"});
    stranger.methods = "publickey";
    stranger.more = {"-o", "BatchMode=yes"};
    auto refused = ssh(stranger);
    EXPECT_EQ(refused->waitForExit(), 255);
    EXPECT_NE(refused->pendingText().find("Permission denied"), std::string::npos)
        << refused->pendingText();
}

// `new` in any case signs up without a password, and the account logs in again.
TEST_F(Ssh, NewSignsUp) {
    startBoard();
    {
        SshTestClient::Options options;
        options.user = "NeW";
        auto client = ssh(options);
        const auto screen = client->waitFor("Choose a user-ID");
        ASSERT_TRUE(screen) << client->pendingText();
        EXPECT_EQ(screen->find("assword"), std::string::npos) << "no password asked: " << *screen;
        client->sendLine("pat");
        ASSERT_TRUE(client->waitFor("Choose a password"));
        client->sendLine("pat-password");
        ASSERT_TRUE(client->waitFor("again: "));
        client->sendLine("pat-password");
        ASSERT_TRUE(client->waitFor("Welcome aboard, pat!"));
        ASSERT_TRUE(client->waitFor(BOARD_PROMPT));
        client->sendLine("G");
        EXPECT_EQ(client->waitForExit(), 0);
    }
    EXPECT_TRUE(board_.waitForLog("signup channel 0 user pat", 5s)) << board_.log();
    auto again = sshLogin("pat", "pat-password");
    EXPECT_TRUE(board_.waitForLog("logon channel 0 user pat", 5s)) << board_.log();
}

// `new` is refused when signup is closed.
TEST_F(Ssh, NewWhenSignupClosed) {
    board_.setConfig("signupEnabled", "false");
    startBoard();
    SshTestClient::Options options;
    options.user = "new";
    auto client = ssh(options);
    EXPECT_EQ(client->waitForExit(), 255);
    EXPECT_NE(client->pendingText().find("New-user signup is closed on this board."),
              std::string::npos)
        << client->pendingText();
    EXPECT_EQ(client->pendingText().find("assword"), std::string::npos) << client->pendingText();
    EXPECT_EQ(board_.log().find("signup channel"), std::string::npos);
    EXPECT_TRUE(board_.waitForLog("(signup closed)", 5s)) << board_.log();
}

// The client's screen after failing twice with a password, with the user-ID taken out.
std::string failedTwice(SshTestClient& client, const std::string& user) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        EXPECT_TRUE(client.waitFor("password: ", 15s)) << client.pendingText();
        client.sendLine("not-the-password");
    }
    EXPECT_EQ(client.waitForExit(15s), 255);
    const std::string screen = std::regex_replace(client.pendingText(), std::regex(user), "USER");
    return std::regex_replace(screen, std::regex("Warning: Permanently added[^\n]*\n"), "");
}

// Wrong passwords are throttled together with telnet's, and answered as unknown users are.
TEST_F(Ssh, ThrottledWithTelnet) {
    board_.setConfig("failedLoginsPerAddress", "5");
    startBoard();
    auto caller = telnet();
    caller->sendLine("Sysop");
    ASSERT_TRUE(caller->waitFor("Password: "));
    caller->sendLine("wrong-on-telnet");
    ASSERT_TRUE(caller->waitFor("Wrong user-ID or password."));

    SshTestClient::Options options;
    options.methods = "password";
    options.more = {"-o", "NumberOfPasswordPrompts=2"};
    options.user = "Sysop";
    auto wrong = ssh(options);
    const std::string wrongPassword = failedTwice(*wrong, "Sysop");
    options.user = "nobody";
    auto unknown = ssh(options);
    const std::string unknownUser = failedTwice(*unknown, "nobody");
    EXPECT_EQ(unknownUser, wrongPassword) << "the same answer for both";
    EXPECT_NE(wrongPassword.find("Permission denied"), std::string::npos) << wrongPassword;
    EXPECT_TRUE(board_.waitForLog("failed SSH login user nobody", 5s)) << board_.log();

    // Five failures from this address: the right password is refused too, on either port.
    options.user = "Sysop";
    auto throttled = ssh(options);
    ASSERT_TRUE(throttled->waitFor("password: ")) << throttled->pendingText();
    throttled->sendLine(SYSOP_PASSWORD);
    EXPECT_EQ(throttled->waitForExit(), 255);
    EXPECT_NE(throttled->pendingText().find("Too many failed logins from your address"),
              std::string::npos)
        << throttled->pendingText();
    auto viaTelnet = telnet();
    viaTelnet->sendLine("Sysop");
    ASSERT_TRUE(viaTelnet->waitFor("Password: "));
    viaTelnet->sendLine(SYSOP_PASSWORD);
    EXPECT_TRUE(viaTelnet->waitFor("Too many failed logins")) << viaTelnet->pendingText();
}

// A user-ID slowed by its failed logins: the ssh client shows how long the check waits.
TEST_F(Ssh, SlowCheckIsTold) {
    board_.setConfig("failedLoginsPerAccount", "1");
    board_.setConfig("slowLoginSeconds", "1");
    startBoard();
    SshTestClient::Options options;
    options.user = "Sysop";
    options.methods = "password";
    auto client = ssh(options);
    ASSERT_TRUE(client->waitFor("password: "));
    client->sendLine("not-the-password");
    ASSERT_TRUE(client->waitFor("Permission denied, please try again."));
    ASSERT_TRUE(client->waitFor("password: "));
    client->sendLine(SYSOP_PASSWORD);
    EXPECT_TRUE(
        client->waitFor("This user-ID has had many failed logins: the check takes 1 seconds."))
        << client->pendingText();
    EXPECT_TRUE(client->waitFor(BOARD_PROMPT)) << client->pendingText();
}

// A telnet and an SSH caller in one room hear each other.
TEST_F(Ssh, TelnetAndSshInOneRoom) {
    startBoard();
    auto viaTelnet = telnet();
    viaTelnet->sendLine("NEW");
    signUp(*viaTelnet, "tilly", "tilly-password");
    enterRoom(*viaTelnet, 0);
    auto viaSsh = sshLogin("Sysop", SYSOP_PASSWORD);
    enterRoom(*viaSsh, 0);
    ASSERT_TRUE(viaTelnet->waitFor("Sysop")) << viaTelnet->pendingText();

    viaSsh->sendLine("hello from ssh");
    EXPECT_TRUE(viaTelnet->waitFor("Sysop: hello from ssh")) << viaTelnet->pendingText();
    viaTelnet->sendLine("hello from telnet");
    EXPECT_TRUE(viaSsh->waitFor("tilly: hello from telnet")) << viaSsh->pendingText();
    // The SSH caller's typing is echoed by the board, as on telnet in character mode.
    viaSsh->send("ab");
    EXPECT_TRUE(viaSsh->waitFor("ab")) << viaSsh->pendingText();
}

// The terminal's type and window size reach the board, also when the window changes.
TEST_F(Ssh, TerminalTypeAndSize) {
    board_.setConfig("defaultCharset", "\"cp437\"");
    startBoard();
    struct Case {
        const char* term;
        const char* charset;  // SSH callers start in UTF-8; the terminal type still decides
    };
    for (const Case& test : {Case{"screen", "UTF-8"}, Case{"syncterm", "CP437"}}) {
        SshTestClient::Options options;
        options.user = "Sysop";
        options.methods = "password";
        options.term = test.term;
        options.columns = 100;
        options.rows = 30;
        auto client = ssh(options);
        ASSERT_TRUE(client->waitFor("password: "));
        client->sendLine(SYSOP_PASSWORD);
        ASSERT_TRUE(client->waitFor(BOARD_PROMPT)) << client->pendingText();
        client->sendLine("?");
        EXPECT_TRUE(client->waitFor(std::string("Your terminal: ") + test.term + ", 100x30, " +
                                    test.charset + "."))
            << client->pendingText();
        ASSERT_TRUE(client->waitFor(BOARD_PROMPT));
        client->resize(132, 43);
        client->sendLine("?");
        EXPECT_TRUE(client->waitFor(std::string("Your terminal: ") + test.term + ", 132x43, "))
            << client->pendingText();
        client->sendLine("G");
        EXPECT_EQ(client->waitForExit(), 0);
        EXPECT_TRUE(board_.waitForLog("user Sysop (logoff)", 5s));
    }
}

// The host key is made when missing and kept across a restart.
TEST_F(Ssh, HostKeyAcrossRestart) {
    // A board made before SSH has no host key: serve makes one.
    fs::remove(fs::path(board_.directory()) / "ssh_host_ed25519_key");
    startBoard();
    const auto [fingerprint, publicKey] = publishedHostKey();
    ASSERT_TRUE(fingerprint.starts_with("SHA256:")) << fingerprint;
    EXPECT_NE(board_.log().find("made the SSH host key ssh_host_ed25519_key: " + fingerprint),
              std::string::npos)
        << board_.log();
    EXPECT_EQ(fs::status(fs::path(board_.directory()) / "ssh_host_ed25519_key").permissions(),
              fs::perms::owner_read | fs::perms::owner_write);
    // The published key is what the board serves: a client that knows only it connects.
    std::ofstream(folder_ / "known_hosts") << "quizboard " << publicKey << "\n";
    SshTestClient::Options options;
    options.user = "Sysop";
    options.methods = "password";
    options.strictHostKeys = "yes";
    options.hostKeyAlias = "quizboard";
    for (int run = 0; run < 2; ++run) {
        auto client = ssh(options);
        ASSERT_TRUE(client->waitFor("password: ")) << run << client->pendingText();
        client->sendLine(SYSOP_PASSWORD);
        ASSERT_TRUE(client->waitFor(BOARD_PROMPT)) << run;
        client->sendLine("G");
        EXPECT_EQ(client->waitForExit(), 0);
        ASSERT_EQ(board_.stop(), 0);
        startBoard();
    }
    EXPECT_NE(board_.log().find("SSH host key ssh_host_ed25519_key: " + fingerprint),
              std::string::npos);
    // A known_hosts entry of another key is refused: the check above could have failed.
    std::ofstream(folder_ / "known_hosts", std::ios::trunc)
        << "quizboard " << readText(keygen("other", {"-t", "ed25519"}) + ".pub");
    auto suspicious = ssh(options);
    EXPECT_EQ(suspicious->waitForExit(), 255);
    EXPECT_NE(suspicious->pendingText().find("Host key verification failed"), std::string::npos)
        << suspicious->pendingText();
}

// A configuration from before SSH serves telnet alone.
TEST_F(Ssh, ConfigBeforeSsh) {
    const fs::path config = fs::path(board_.directory()) / "bbshost.toml";
    const std::string text = std::regex_replace(readText(config), std::regex("\nssh[^\n]*"), "");
    std::ofstream(config, std::ios::trunc) << text;
    fs::remove(fs::path(board_.directory()) / "ssh_host_ed25519_key");
    ASSERT_TRUE(board_.start({})) << board_.log();
    auto caller = telnetSysop();
    const std::string log = board_.log();
    const std::string served = log.substr(log.find("starting"));
    EXPECT_EQ(served.find("SSH"), std::string::npos) << served;
    EXPECT_FALSE(fs::exists(fs::path(board_.directory()) / "ssh_host_ed25519_key"));
}

// --no-ssh serves no SSH for one run, whatever the configuration says.
TEST_F(Ssh, NoSshForOneRun) {
    ASSERT_TRUE(board_.start({"--no-ssh"})) << board_.log();
    auto caller = telnetSysop();
    const std::string log = board_.log();
    EXPECT_EQ(log.substr(log.find("starting")).find("SSH"), std::string::npos) << log;
}

// Commands, subsystems and forwardings are refused.
TEST_F(Ssh, RefusedRequests) {
    startBoard();
    const std::string key = keygen("key", {"-t", "ed25519"});
    ASSERT_EQ(board_.runTool("user sshkey add " + board_.directory() + " Sysop " + key + ".pub"),
              0);
    struct Case {
        std::vector<std::string> more;
        std::vector<std::string> command;
        const char* said;  // what the ssh client says
    };
    const Case cases[] = {
        {{}, {"ls", "-l"}, "exec request failed"},
        {{"-s"}, {"sftp"}, "subsystem request failed"},
        {{"-W", "127.0.0.1:22"}, {}, "administratively prohibited"},
        {{"-N", "-o", "ExitOnForwardFailure=yes", "-R", "0:127.0.0.1:22"},
         {},
         "remote port forwarding failed"},
    };
    for (const Case& test : cases) {
        SshTestClient::Options options;
        options.user = "Sysop";
        options.identity = key;
        options.methods = "publickey";
        options.more = test.more;
        options.command = test.command;
        auto client = ssh(options);
        EXPECT_EQ(client->waitForExit(), 255) << test.said;
        EXPECT_NE(client->pendingText().find(test.said), std::string::npos)
            << client->pendingText();
    }
    EXPECT_EQ(board_.log().find("logon"), std::string::npos) << "nobody got a shell";
}

// SSH callers take channels from the same table as telnet callers.
TEST_F(Ssh, SharedChannels) {
    board_.setConfig("channels", "2");
    startBoard();
    auto first = telnet();  // logged on, so that the lines for logging in are not the limit
    first->sendLine("NEW");
    signUp(*first, "tilly", "tilly-password");
    auto second = sshLogin("Sysop", SYSOP_PASSWORD);
    SshTestClient::Options options;
    auto third = ssh(options);
    EXPECT_EQ(third->waitForExit(), 255);
    EXPECT_NE(third->pendingText().find("All lines are busy right now."), std::string::npos)
        << third->pendingText();
    TelnetTestClient fourth(board_.port());
    EXPECT_TRUE(fourth.waitFor("All lines are busy")) << fourth.pendingText();
    second->sendLine("G");
    EXPECT_EQ(second->waitForExit(), 0);
    EXPECT_TRUE(board_.waitForLog("user Sysop (logoff)", 5s));
    auto fifth = ssh(options);
    EXPECT_TRUE(fifth->waitFor("Choose a user-ID")) << fifth->pendingText();
}

// Connections per address are capped across telnet and SSH.
TEST_F(Ssh, SharedAddressCap) {
    board_.setConfig("maxConnectionsPerAddress", "2");
    startBoard();
    auto viaTelnet = telnet();
    SshTestClient::Options options;
    auto viaSsh = ssh(options);
    ASSERT_TRUE(viaSsh->waitFor("Choose a user-ID"));
    auto third = ssh(options);
    EXPECT_EQ(third->waitForExit(), 255);
    EXPECT_NE(third->pendingText().find("Too many connections from your address"),
              std::string::npos)
        << third->pendingText();
}

// An SSH caller before authentication holds a line for logging in, as a telnet caller at the
// user-ID prompt does: it fills the share, and once as many addresses call for a line as the
// share holds, a new address takes the line of the one who has waited longest without a
// user-ID, over telnet or SSH alike.
TEST_F(Ssh, PreAuthInLoginShare) {
    board_.setConfig("channels", "2");  // one line for callers not logged on
    startBoard();
    const auto from = [](const char* address) {
        TelnetTestClient::Options options;
        options.sourceAddress = address;
        return options;
    };
    SshTestClient::Options waitingOptions;
    waitingOptions.user = "Sysop";
    waitingOptions.methods = "password";
    waitingOptions.more = {"-b", "127.0.0.2"};
    auto waiting = ssh(waitingOptions);  // never types its password
    ASSERT_TRUE(waiting->waitFor("password: ")) << waiting->pendingText();
    TelnetTestClient turnedAway(board_.port(), from("127.0.0.3"));
    EXPECT_TRUE(turnedAway.waitFor("All lines for logging in are busy"))
        << turnedAway.pendingText();

    TelnetTestClient newcomer(board_.port(), from("127.0.0.4"));
    EXPECT_TRUE(newcomer.waitFor(USER_ID_PROMPT)) << newcomer.pendingText();
    waiting->sendLine("");  // the ssh client learns it when it next looks at the connection
    EXPECT_EQ(waiting->waitForExit(), 255);
    EXPECT_NE(waiting->pendingText().find("The time to log in is up. Goodbye!"), std::string::npos)
        << waiting->pendingText();

    SshTestClient::Options signupOptions;
    signupOptions.more = {"-b", "127.0.0.5"};
    auto signup = ssh(signupOptions);
    EXPECT_TRUE(signup->waitFor("Choose a user-ID")) << signup->pendingText();
    EXPECT_TRUE(newcomer.waitFor("The time to log in is up. Goodbye!")) << newcomer.pendingText();
    EXPECT_TRUE(board_.waitForLog("the line went to a new caller", 5s)) << board_.log();
}

// Clients that never finish their login are dropped at the login time.
TEST_F(Ssh, LoginTimeout) {
    board_.setConfig("loginSeconds", "5");
    startBoard();
    RawClient silent(board_.sshPort());
    RawClient halfway(board_.sshPort());  // its version, then a key exchange packet cut short
    halfway.send("SSH-2.0-OpenSSH_9.2\r\n");
    halfway.send(std::string("\x00\x00\x02\x00\x08\x14", 6) + std::string(40, 'k'));
    SshTestClient::Options options;
    options.user = "Sysop";
    options.methods = "password";
    auto waiting = ssh(options);  // never types its password
    ASSERT_TRUE(waiting->waitFor("password: "));
    auto loggedOn = sshLogin("Sysop", SYSOP_PASSWORD);

    EXPECT_TRUE(silent.waitForClose(10s));
    EXPECT_TRUE(halfway.waitForClose(10s));
    const auto ends = [this] {
        const std::string log = board_.log();
        size_t count = 0;
        for (size_t at = log.find("(login time up)"); at != std::string::npos;
             at = log.find("(login time up)", at + 1)) {
            ++count;
        }
        return count;
    };
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (ends() < 3 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(50ms);
    }
    EXPECT_EQ(ends(), 3u) << board_.log();
    // The ssh client learns it when it next looks at the connection, after its prompt.
    waiting->sendLine("");
    EXPECT_EQ(waiting->waitForExit(), 255);
    EXPECT_NE(waiting->pendingText().find("The time to log in is up. Goodbye!"), std::string::npos)
        << waiting->pendingText();
    // The caller who logged on in time stays.
    loggedOn->sendLine("?");
    EXPECT_TRUE(loggedOn->waitFor("Board menu"));
}

// An SSH caller who does not read is cut off at the output bound; one who reads is not.
TEST_F(Ssh, SlowReaderCutOff) {
    // The requests are served as they come; maxPendingOutputBytes is at its default, 262144.
    board_.setConfig("inputLinesPerSecond", "0");
    startBoard();
    auto viaTelnet = telnetSysop();
    // Every "?" brings the help and the menu, some 600 bytes.
    struct Case {
        const char* userId;
        int requests;
        bool reads;  // reads its screen as the answers come
    };
    for (const Case& test : {Case{"reader", 400, true}, Case{"sleeper", 10000, false}}) {
        auto caller = ssh(SshTestClient::Options());
        signUp(*caller, test.userId, "some-password");
        std::string requests;
        for (int i = 0; i < test.requests; ++i) requests += "?\r";
        caller->send(requests + "Z\r");
        const std::string dropped = std::string("user ") + test.userId + " (output backlog";
        if (test.reads) {
            EXPECT_TRUE(caller->waitFor("No such choice", 30s)) << "all answers arrive";
            EXPECT_EQ(board_.log().find(dropped), std::string::npos) << board_.log();
        } else {
            // The client's window and the network fill up, then the board's queue.
            EXPECT_TRUE(board_.waitForLog(dropped + " over 262144 bytes)", 30s)) << board_.log();
        }
        viaTelnet->sendLine("?");  // the board serves the others at once
        EXPECT_TRUE(viaTelnet->waitFor("Board menu", 2s)) << test.userId;
    }
}

// An SSH caller who types without pause fills the client's window and waits there: the board
// reads no more of it while its lines wait their turn, and serves the others.
TEST_F(Ssh, FlooderWaitsInWindow) {
    constexpr size_t MOST = 64 << 20;
    startBoard();
    auto viaTelnet = telnetSysop();
    auto flooder = ssh(SshTestClient::Options());
    signUp(*flooder, "flooder", "flooder-password");
    EXPECT_LT(flooder->sendUntilStalled("\r\r\r\r\r\r\r\r", MOST), MOST) << "the board read on";
    viaTelnet->sendLine("?");
    EXPECT_TRUE(viaTelnet->waitFor("Board menu")) << viaTelnet->pendingText();
    EXPECT_FALSE(board_.waitForLog("user flooder (", 2s)) << "the flooder was let go";
    EXPECT_EQ(board_.log().find("(output backlog"), std::string::npos) << board_.log();
}

// A libssh client that logs in and opens session channels until the board ends the
// connection; returns how many it could open.
int openChannelsUntilRefused(int port, int tries) {
    ssh_session session = ssh_new();
    const int verbosity = SSH_LOG_NOLOG;
    const bool noConfig = false;
    ssh_options_set(session, SSH_OPTIONS_HOST, "127.0.0.1");
    ssh_options_set(session, SSH_OPTIONS_PORT, &port);
    ssh_options_set(session, SSH_OPTIONS_USER, "Sysop");
    ssh_options_set(session, SSH_OPTIONS_LOG_VERBOSITY, &verbosity);
    ssh_options_set(session, SSH_OPTIONS_PROCESS_CONFIG, &noConfig);
    int opened = -1;
    if (ssh_connect(session) == SSH_OK &&
        ssh_userauth_password(session, nullptr, SYSOP_PASSWORD) == SSH_AUTH_SUCCESS) {
        opened = 0;
        for (int attempt = 0; attempt < tries && ssh_is_connected(session); ++attempt) {
            ssh_channel channel = ssh_channel_new(session);
            if (ssh_channel_open_session(channel) == SSH_OK) ++opened;
        }
    }
    const bool stillConnected = ssh_is_connected(session) != 0;
    ssh_disconnect(session);
    ssh_free(session);
    return stillConnected ? -2 : opened;
}

// Hostile SSH clients end their own connection only.
TEST_F(Ssh, HostileClients) {
    startBoard();
    auto viaTelnet = telnetSysop();

    std::mt19937 random(12);
    std::string noise(64 * 1024, '\0');
    for (char& byte : noise) byte = static_cast<char>(random());
    const std::string version = "SSH-2.0-OpenSSH_9.2\r\n";
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"random bytes", noise},
        {"a version, then random bytes", version + noise},
        {"a banner flood", std::string(512 * 1024, 'A')},
        {"many lines before a version", std::string(2000, '\n') + version},
        {"a packet of 2 GiB", version + std::string("\x7f\xff\xff\xff\x08\x14", 6) + noise},
        {"a packet of 300 KiB", version + std::string("\x00\x04\xb0\x00\x08\x14", 6) + noise},
    };
    for (const Case& test : cases) {
        RawClient hostile(board_.sshPort());
        ASSERT_TRUE(hostile.connected()) << test.name;
        hostile.send(test.bytes);
        EXPECT_TRUE(hostile.waitForClose(5s)) << test.name;
        viaTelnet->sendLine("?");  // the board answers the telnet caller meanwhile
        EXPECT_TRUE(viaTelnet->waitFor("Board menu", 2s)) << test.name;
    }
    EXPECT_EQ(openChannelsUntilRefused(board_.sshPort(), 100), 1)
        << "one session channel per caller, then the connection ends";
    EXPECT_TRUE(board_.waitForLog("ssh: too many refused requests", 5s)) << board_.log();
    viaTelnet->sendLine("?");
    EXPECT_TRUE(viaTelnet->waitFor("Board menu", 2s));
    // And SSH still serves the next caller.
    auto next = ssh(SshTestClient::Options());
    EXPECT_TRUE(next->waitFor("Choose a user-ID")) << next->pendingText();
    EXPECT_EQ(board_.log().find("fatal"), std::string::npos) << board_.log();
}

}  // namespace
}  // namespace servertest
