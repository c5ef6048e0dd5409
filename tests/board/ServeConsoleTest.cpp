// What `bbshost serve` tells the sysop about its ports: the ready banner for each kind of
// listening address and with SSH or the web off, the service manager's status line, and the hint
// after a port that is taken.
#include "board/admin/ServeConsole.h"

#include <gtest/gtest.h>

namespace {

using server::BoardPorts;
using server::PortKind;

// The banner names each port served, as a caller on this machine types it, and nothing else.
TEST(ServeConsole, BannerPerAddress) {
    struct Case {
        const char* what;
        BoardPorts ports;
        std::vector<std::string> shown;
        std::vector<std::string> notShown;
    };
    const Case cases[] = {
        {"telnet only",
         {"127.0.0.1", 2424, "127.0.0.1", 0, "127.0.0.1", 0},
         {"    telnet localhost 2424\n"},
         {"ssh", "http"}},
        {"every address",
         {"0.0.0.0", 23, "0.0.0.0", 22, "::", 80},
         {"    telnet localhost 23\n", "    ssh -p 22 new@localhost ",
          "    http://localhost:80 in a browser\n", "    http://localhost:80/board shows"},
         {"0.0.0.0", "::"}},
        {"one address of the machine",
         {"192.0.2.7", 2323, "2001:db8::5", 2222, "2001:db8::5", 8023},
         {"    telnet 192.0.2.7 2323\n", "    ssh -p 2222 new@2001:db8::5 ",
          "    http://[2001:db8::5]:8023 in a browser\n"},
         {"localhost"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string banner = server::readyBanner("Dreamland", c.ports);
        EXPECT_TRUE(banner.starts_with("\nDreamland is running.")) << banner;
        EXPECT_TRUE(banner.ends_with("Press Ctrl-C here to stop the board.\n")) << banner;
        for (const std::string& text : c.shown)
            EXPECT_NE(banner.find(text), std::string::npos) << banner;
        for (const std::string& text : c.notShown)
            EXPECT_EQ(banner.find(text), std::string::npos) << banner;
    }
}

// The status line names the ports served, each with the address it listens on.
TEST(ServeConsole, ServiceStatus) {
    const struct {
        BoardPorts ports;
        const char* status;
    } cases[] = {
        {{"127.0.0.1", 2424, "127.0.0.1", 0, "127.0.0.1", 0},
         "Serving callers: telnet 127.0.0.1:2424"},
        {{"0.0.0.0", 23, "::", 22, "127.0.0.1", 8023},
         "Serving callers: telnet 0.0.0.0:23, SSH [::]:22, web 127.0.0.1:8023"},
        {{"::1", 2323, "127.0.0.1", 0, "::1", 80},
         "Serving callers: telnet [::1]:2323, web [::1]:80"},
    };
    for (const auto& c : cases) EXPECT_EQ(server::serviceStatus(c.ports), c.status);
}

// Each port names its own setting, serve option (with the address it listens on) and make
// variable.
TEST(ServeConsole, TakenPortHint) {
    EXPECT_EQ(server::otherPortHint(PortKind::Telnet, "127.0.0.1"),
              "Another program may hold the port. To give the board another telnet port, set "
              "port in bbshost.toml, or for one run give --listen 127.0.0.1:N (make run PORT=N).");
    EXPECT_NE(server::otherPortHint(PortKind::Ssh, "::1")
                  .find("SSH port, set sshPort in bbshost.toml, or for one run give --ssh [::1]:N "
                        "(make run SSH_PORT=N)."),
              std::string::npos);
    EXPECT_NE(server::otherPortHint(PortKind::Web, "0.0.0.0")
                  .find("web port, set webPort in bbshost.toml, or for one run give --web "
                        "0.0.0.0:N (make run WEB_PORT=N)."),
              std::string::npos);
}

}  // namespace
