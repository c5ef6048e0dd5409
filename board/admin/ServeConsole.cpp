// The console texts about the board's ports: the ready banner and the hint after a port clash.
#include "board/admin/ServeConsole.h"

namespace server {
namespace {

// A listening address as callers on this machine name it: "localhost" for loopback and for
// every address, else the address itself.
std::string hostFor(const std::string& address) {
    for (const char* local : {"127.0.0.1", "0.0.0.0", "::1", "::"}) {
        if (address == local) return "localhost";
    }
    return address;
}

// An IPv6 address in brackets, as it goes before ":PORT".
std::string bracketed(const std::string& host) {
    return host.find(':') == std::string::npos ? host : "[" + host + "]";
}

struct PortSetting {
    const char* name;          // as the sysop calls the port
    const char* setting;       // in bbshost.toml
    const char* option;        // of bbshost serve, for one run
    const char* makeVariable;  // of make run
};

constexpr PortSetting PORT_SETTINGS[] = {
    {"telnet", "port", "--listen", "PORT"},
    {"SSH", "sshPort", "--ssh", "SSH_PORT"},
    {"web", "webPort", "--web", "WEB_PORT"},
};

}  // namespace

std::string readyBanner(const std::string& boardName, const BoardPorts& ports) {
    std::string text = "\n" + boardName + " is running. Call it from this machine with:\n";
    text +=
        "    telnet " + hostFor(ports.telnetAddress) + " " + std::to_string(ports.telnet) + "\n";
    if (ports.ssh > 0) {
        text += "    ssh -p " + std::to_string(ports.ssh) + " new@" + hostFor(ports.sshAddress) +
                "   (new signs up; your user-ID logs in)\n";
    }
    if (ports.web > 0) {
        const std::string page =
            "http://" + bracketed(hostFor(ports.webAddress)) + ":" + std::to_string(ports.web);
        text += "    " + page + " in a browser\n";
        text += "    " + page + "/board shows who is on line\n";
    }
    text += "Press Ctrl-C here to stop the board.\n";
    return text;
}

std::string serviceStatus(const BoardPorts& ports) {
    const struct {
        const char* name;
        const std::string& address;
        int port;
    } served[] = {{"telnet", ports.telnetAddress, ports.telnet},
                  {"SSH", ports.sshAddress, ports.ssh},
                  {"web", ports.webAddress, ports.web}};
    std::string text = "Serving callers:";
    const char* separator = " ";
    for (const auto& entry : served) {
        if (entry.port <= 0) continue;
        text += separator + std::string(entry.name) + " " + bracketed(entry.address) + ":" +
                std::to_string(entry.port);
        separator = ", ";
    }
    return text;
}

std::string otherPortHint(PortKind kind, const std::string& address) {
    const PortSetting& port = PORT_SETTINGS[static_cast<int>(kind)];
    return std::string("Another program may hold the port. To give the board another ") +
           port.name + " port, set " + port.setting + " in bbshost.toml, or for one run give " +
           port.option + " " + bracketed(address) + ":N (make run " + port.makeVariable + "=N).";
}

}  // namespace server
