// Linked boards dialing the hub by rlogin, with Debian's rlogin client as a board runs it: the
// handshake's client user name is the board's secret (the client sends the name of the user it
// runs as, so the test registers that name as the secret), the server user name (-l) the
// caller's alias. A board's caller plays beside a telnet caller; a wrong secret and an address
// no board is registered for are refused.
#include "BoardProcess.h"
#include "DoorProcess.h"
#include "TelnetTestClient.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <regex>
#include <string>

namespace doortest {
namespace {

using namespace std::chrono_literals;
using servertest::BoardProcess;
using servertest::TelnetTestClient;

constexpr const char* RLOGIN_CLIENT = "/usr/bin/rsh-redone-rlogin";
constexpr const char* MODULE_PROMPT = "Quizmoot - your choice: ";

std::string localUserName() {
    const passwd* user = ::getpwuid(::getuid());
    return user ? user->pw_name : "";
}

class Rlogin : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(hub_.ok()) << hub_.log();
        ASSERT_FALSE(localUserName().empty());
        ::setenv("TERM", "ansi", 1);  // the client sends it as the terminal type
    }

    void TearDown() override {
        if (hub_.running()) {
            EXPECT_EQ(hub_.stop(), 0) << hub_.log();
        }
    }

    // Registers `name` to dial from `address` with `secret`, given on standard input.
    void registerBoard(const std::string& name, const std::string& address,
                       const std::string& secret) {
        const std::string command = "echo '" + secret + "' | " + BBSHOST_PATH + " board add " +
                                    hub_.directory() + " " + name + " --rlogin-address " + address +
                                    " --rlogin-secret - >/dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0);
    }

    // The hub with its rlogin port on an ephemeral port, read from the log.
    void startHub() {
        ASSERT_TRUE(hub_.start({"--ssh", "127.0.0.1:0", "--rlogin", "127.0.0.1:0"})) << hub_.log();
        std::smatch found;
        const std::string log = hub_.log();
        ASSERT_TRUE(
            std::regex_search(log, found, std::regex("rlogin listening on 127\\.0\\.0\\.1:(\\d+)")))
            << log;
        rloginPort_ = std::stoi(found[1]);
    }

    std::unique_ptr<DoorProcess> dial(const std::string& alias) {
        return DoorProcess::programOnTerminal(
            RLOGIN_CLIENT, {"-4", "-p", std::to_string(rloginPort_), "-l", alias, "127.0.0.1"});
    }

    BoardProcess hub_;
    int rloginPort_ = 0;
};

// A board's caller by rlogin plays as alias@board beside a telnet caller of the hub.
TEST_F(Rlogin, CallerPlaysBesideTelnet) {
    registerBoard("Dialer", "127.0.0.1", localUserName());
    startHub();
    TelnetTestClient sysop(hub_.port());
    ASSERT_TRUE(sysop.enterRoom("Sysop", servertest::SYSOP_PASSWORD)) << sysop.pendingText();

    auto robin = dial("robin");
    ASSERT_TRUE(robin->waitFor(MODULE_PROMPT)) << robin->pendingText() << robin->errors();
    EXPECT_TRUE(
        hub_.waitForLog("user robin@Dialer from 127.0.0.1 (robin of linked board Dialer "
                        "node 0 level 0 by rlogin from 127.0.0.1)",
                        5s))
        << hub_.log();
    robin->typeLine("0");
    ASSERT_TRUE(robin->waitFor("You are in room 0")) << robin->pendingText();
    EXPECT_TRUE(sysop.waitFor("robin@Dialer has joined the room")) << sysop.pendingText();
    robin->typeLine("hello by rlogin");
    EXPECT_TRUE(sysop.waitFor("robin@Dialer: hello by rlogin")) << sysop.pendingText();
    sysop.sendLine("welcome");
    EXPECT_TRUE(robin->waitFor("Sysop: welcome")) << robin->pendingText();
    robin->typeLine("x");
    ASSERT_TRUE(robin->waitFor(MODULE_PROMPT));
    robin->typeLine("X");
    EXPECT_TRUE(robin->waitFor("Returning you to your board")) << robin->pendingText();
    EXPECT_TRUE(robin->waitForExit()) << robin->pendingText();
    EXPECT_TRUE(hub_.waitForLog("user robin@Dialer (left the game)", 5s)) << hub_.log();
}

// A wrong secret is told and logged; an address no board dials from is closed unread.
TEST_F(Rlogin, Refusals) {
    registerBoard("Dialer", "127.0.0.1", "not-" + localUserName());
    registerBoard("Faraway", "127.0.0.9", localUserName());
    startHub();
    auto wrong = dial("robin");
    EXPECT_TRUE(wrong->waitFor("Sorry, Quizmoot cannot take this call.")) << wrong->pendingText();
    EXPECT_TRUE(wrong->waitForExit());
    EXPECT_TRUE(hub_.waitForLog("by rlogin: a wrong secret", 5s)) << hub_.log();

    // 127.0.0.2 is no board's address: the hub closes the connection without a byte back,
    // whatever the caller sent.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in from{};
    from.sin_family = AF_INET;
    ::inet_pton(AF_INET, "127.0.0.2", &from.sin_addr);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from), 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(rloginPort_));
    ::inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to), 0);
    const std::string handshake = std::string("\0", 1) + localUserName() + std::string("\0", 1) +
                                  "robin" + std::string("\0", 1) + "ansi/38400" +
                                  std::string("\0", 1);
    (void)!::write(fd, handshake.data(), handshake.size());
    timeval safety{10, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &safety, sizeof safety);
    char byte = 0;
    EXPECT_LE(::read(fd, &byte, 1), 0) << "the hub answered a stranger";
    ::close(fd);
    EXPECT_TRUE(hub_.waitForLog("refused 127.0.0.2:", 5s)) << hub_.log();
    EXPECT_NE(hub_.log().find("not the address of a linked board"), std::string::npos);
    EXPECT_EQ(hub_.log().find("logon channel"), std::string::npos) << hub_.log();
}

}  // namespace
}  // namespace doortest
