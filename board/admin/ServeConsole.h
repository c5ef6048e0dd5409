// What `bbshost serve` tells the person at the console about the board's ports: once the board
// listens, where callers reach it and how to stop it; when a port cannot be had, which setting
// moves it. Pure texts, so that what the sysop reads is tested without a terminal.
#pragma once

#include <cstdint>
#include <string>

namespace server {

// Where the board listens, with the ports actually bound; a port of 0 is not served.
struct BoardPorts {
    std::string telnetAddress;
    int telnet = 0;
    std::string sshAddress;
    int ssh = 0;
    std::string webAddress;
    int web = 0;
};

// The lines shown once the board listens (each ends with "\n"): the commands and the page that
// reach it from this machine, and that Ctrl-C stops it.
std::string readyBanner(const std::string& boardName, const BoardPorts& ports);

// The status line for a service manager once the board listens: "Serving callers: telnet
// ADDR:PORT, SSH ADDR:PORT, web ADDR:PORT", leaving out a port not served.
std::string serviceStatus(const BoardPorts& ports);

enum class PortKind : uint8_t { Telnet, Ssh, Web };

// The sentence that follows a port's "cannot listen" error: the bbshost.toml setting, the serve
// option and the make variable that give the board another port.
std::string otherPortHint(PortKind kind, const std::string& address);

}  // namespace server
