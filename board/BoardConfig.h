// The board's configuration: the settings of bbshost.toml in the data directory, each with a
// default and bounds. Loading checks the whole file; unknown keys are errors, so typos show.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace server {

// The host numbers channels in 16 bits.
inline constexpr int MAX_CHANNELS = 32767;

struct BoardConfig {
    std::string boardName = "Quizmoot BBS";   // shown in the greeting, 1..40 characters
    std::string listenAddress = "127.0.0.1";  // numeric IPv4 or IPv6 address to listen on
    int port = 2323;                          // TCP port, 1..65535
    int channels = 32;                        // callers at once, 1..MAX_CHANNELS
    int loginChannelsPercent = 50;  // share of the channels callers not logged on may hold, 10..100
    int idleMinutes = 15;           // idle logoff after this many minutes, 1..1440
    int loginSeconds = 180;         // time from connecting to being logged on, 5..3600
    int busyLoginSeconds = 30;      // login time when the lines are short (see BoardConfig.cpp)
    bool signupEnabled = true;      // new callers may make an account
    int signupsPerAddressPerHour = 3;    // accounts one address may make within an hour, 1..1000
    int signupsPerMinute = 10;           // accounts all callers may make within a minute, 1..1000
    int maxConnectionsPerAddress = 4;    // connections from one address at once, 1..MAX_CHANNELS
    int failedLoginsPerAddress = 5;      // failures within the window before throttling, 1..100
    int failedLoginsPerAccount = 10;     // failures on one user-ID before its checks slow, 1..1000
    int failedLoginWindowSeconds = 300;  // the window over which failures are counted, 1..86400
    int throttleSeconds = 60;   // how long a throttled address (slowed user-ID) lasts, 1..86400
    int slowLoginSeconds = 10;  // the wait before each check of a slowed user-ID, 1..300
    std::size_t maxPendingOutputBytes = 256 * 1024;  // unsent output ending a caller, 4 KiB..64 MiB
    int inputLinesPerSecond = 4;   // a caller's lines served a second, 0..1000; 0: no pace
    int inputLineBurst = 10;       // lines served at once after a pause, 1..1000
    int negotiationWaitMs = 1000;  // wait for telnet replies before the first prompt, 0..10000
    int ioThreads = 0;             // threads for the callers' connections, 1..64; 0: from the cores
    int coalesceMilliseconds = 0;  // output gathered after a write, 0..50; 0: off
    int passwordWorkers = 0;       // threads for password checks, 1..256; 0: one per core
    int passwordMemoryMiB = 1024;  // the most the password checks may take at once, 64..65536
    std::vector<std::string> modules = {"QZMOOT.so"};  // module files to load, in menu order, 1..16
    std::string accountsFile = "accounts.db";  // the account database, relative to the directory
    std::string defaultCharset = "utf-8";  // "utf-8" or "cp437", until the caller or terminal says
    bool sshEnabled = false;  // SSH callers are served; off for configurations made before SSH
    std::string sshListenAddress = "127.0.0.1";  // numeric IPv4 or IPv6 address for SSH
    int sshPort = 2222;                          // TCP port for SSH, 1..65535
    bool webEnabled = false;  // the web listener (terminal page and board page); off unless set
    std::string webListenAddress = "127.0.0.1";  // numeric address of the web listener
    int webPort = 8023;                          // its TCP port, 1..65535
    std::vector<std::string> webAllowedOrigins;  // origins besides the board's own that may open
                                                 // the terminal ("https://board.example.org")
    std::vector<std::string> webHostNames;       // names the web listener answers for besides
                                                 // localhost and the address it was reached at
    bool webHideUserIds = false;  // the board page lists callers and best players without names
    std::string webTrustedProxy;  // "" or the numeric address of a reverse proxy whose
                                  // X-Forwarded-For names the caller
    int doorSysopLevel = 0;  // a door caller at this security level or above gets the sysop keys;
                             // 0: none does, 1..65535
    bool rloginEnabled = false;  // linked boards may dial in by rlogin (a hub); off unless set
    std::string rloginListenAddress = "127.0.0.1";  // numeric address of the rlogin port
    int rloginPort = 2513;                          // its TCP port, 1..65535
};

// Reads and checks a configuration file. Keys absent from the file keep their defaults.
// Returns true with `config` filled; false with `cause` naming the file, the key and what is
// wrong (config then holds the defaults and whatever was read before the fault).
bool loadBoardConfig(const std::string& path, BoardConfig& config, std::string& cause);

// The same, from text (for tests and tools): `origin` names the text in messages.
bool parseBoardConfig(const std::string& text, const std::string& origin, BoardConfig& config,
                      std::string& cause);

// Replaces the listen address and port from "ADDR:PORT" ("0.0.0.0:2323", "[::1]:2323") or a
// bare port ("2323"); port 0 asks for any free port (the log shows which). False with `why`
// when the text is not a numeric address and a port.
bool applyListenOption(const std::string& text, BoardConfig& config, std::string& why);

// The same for SSH: "ADDR:PORT" or a bare port switches SSH on there.
bool applySshOption(const std::string& text, BoardConfig& config, std::string& why);

// The same for the web listener (--web): its address and port, and the listener on.
bool applyWebOption(const std::string& text, BoardConfig& config, std::string& why);

// The same for the hub's rlogin port (--rlogin): its address and port, and rlogin on.
bool applyRloginOption(const std::string& text, BoardConfig& config, std::string& why);

// True when `address` is a numeric IPv4 or IPv6 address (no name lookups on the board).
bool numericAddress(const std::string& address);

// A complete, commented configuration file with every key at its default, except that the
// module list names `modulePath` and SSH and the web listener are on. `bbshost init`
// writes it.
std::string defaultBoardConfigText(const std::string& modulePath);

}  // namespace server
