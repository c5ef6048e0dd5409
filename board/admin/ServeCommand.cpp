// The serve command: the data directory becomes the working directory (modules open their files
// by bare names), then the configuration, the accounts, the host core and its modules, and the
// board's event loop.
#include "board/admin/ServeCommand.h"

#include "board/BoardConfig.h"
#include "board/BoardStatus.h"
#include "board/DataDirectory.h"
#include "board/DataDirectoryLock.h"
#include "board/DataDirectoryPrivacy.h"
#include "board/HostEnvironment.h"
#include "board/ProgramFolder.h"
#include "board/Switchboard.h"
#include "board/accounts/AccountStore.h"
#include "board/admin/CommandMessage.h"
#include "board/admin/DataFormats.h"
#include "board/admin/ServeConsole.h"
#include "board/admin/ServiceNotice.h"
#include "board/door/DoorLinkConnection.h"
#include "board/door/DoorListener.h"
#include "board/door/HubLinks.h"
#include "board/door/RloginListener.h"
#include "board/loop/AsioClock.h"
#include "board/loop/EventLog.h"
#include "board/net/DescriptorLimit.h"
#include "board/net/IoThreads.h"
#include "board/ssh/SshHostKey.h"
#include "board/ssh/SshListener.h"
#include "board/telnet/TelnetListener.h"
#include "board/web/WebListener.h"
#include "platform/host/HostCore.h"
#include "platform/keyed/Durability.h"

#include <sodium.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

namespace server {
namespace {

struct ServeArguments {
    std::string directory;
    std::string listen;  // empty: as configured
    std::string web;     // empty: as configured
    bool noWeb = false;  // --no-web: no web listener this time, whatever is configured
    std::string ssh;     // empty: as configured; else where SSH listens this time
    bool noSsh = false;  // --no-ssh: no SSH this time, whatever is configured
    std::string rlogin;  // empty: as configured; else where the rlogin port listens this time
};

bool parseArguments(int argc, char** argv, ServeArguments& arguments) {
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        if (word == "--listen" && i + 1 < argc) {
            arguments.listen = argv[++i];
        } else if (word.starts_with("--listen=")) {
            arguments.listen = word.substr(9);
        } else if (word == "--web" && i + 1 < argc) {
            arguments.web = argv[++i];
        } else if (word.starts_with("--web=")) {
            arguments.web = word.substr(6);
        } else if (word == "--no-web") {
            arguments.noWeb = true;
        } else if (word == "--ssh" && i + 1 < argc) {
            arguments.ssh = argv[++i];
        } else if (word.starts_with("--ssh=")) {
            arguments.ssh = word.substr(6);
        } else if (word == "--no-ssh") {
            arguments.noSsh = true;
        } else if (word == "--rlogin" && i + 1 < argc) {
            arguments.rlogin = argv[++i];
        } else if (word.starts_with("--rlogin=")) {
            arguments.rlogin = word.substr(9);
        } else if (!word.starts_with("-") && arguments.directory.empty()) {
            arguments.directory = word;
        } else {
            return false;
        }
    }
    return !arguments.directory.empty();
}

// True when standard error goes where the log goes (one terminal, one file, one journal
// stream): a failure is then said once, as a log line.
bool errorsGoToLog() {
    struct stat out {};
    struct stat errors {};
    return ::fstat(STDOUT_FILENO, &out) == 0 && ::fstat(STDERR_FILENO, &errors) == 0 &&
           out.st_dev == errors.st_dev && out.st_ino == errors.st_ino;
}

// A failure that stops the board: logged, and said on standard error where that is elsewhere.
void tellFailure(const std::string& text) {
    logEvent("fatal: " + asSentence(text));
    if (!errorsGoToLog()) tellError("bbshost", text);
}

int failStart(const std::string& text) {
    tellFailure(text);
    return 1;
}

// A port the board could not listen on: the start fails with the cause and, when the port
// itself was refused, with the settings that give the board another one.
int failListen(const std::string& cause, bool portRefused, PortKind kind,
               const std::string& address) {
    host::shutdownHost();
    return failStart(portRefused ? cause + " " + otherPortHint(kind, address) : cause);
}

// dlopen searches the library path for a bare name; a module file is always the board's own.
std::string modulePath(const std::string& configured) {
    const std::filesystem::path path(configured);
    return path.is_absolute() ? configured : (std::filesystem::current_path() / path).string();
}

bool loadModules(const BoardConfig& config, std::string& cause) {
    for (const std::string& module : config.modules) {
        std::string why;
        const int loaded = host::loadModule(modulePath(module), why);
        if (loaded < 0) {
            cause = "Cannot load module " + module + ": " + why;
            return false;
        }
    }
    for (int module = 0; module < host::moduleCount(); ++module) {
        logEvent("module " + std::to_string(module + 1) + ": " + host::moduleName(module));
    }
    return true;
}

// The board's SSH host key, made now when the board has none; its fingerprint goes to the log
// for the sysop to publish.
bool loadHostKey(SshHostKey& hostKey, std::string& cause) {
    bool created = false;
    if (!hostKey.loadOrCreate(SSH_HOST_KEY_FILE, created, cause)) return false;
    logEvent(std::string(created ? "made the SSH host key " : "SSH host key ") + SSH_HOST_KEY_FILE +
             ": " + hostKey.fingerprint() + " (ED25519)");
    return true;
}

// Stops the I/O threads when the scope that uses them ends, however it ends.
struct StopWhenLeaving {
    IoThreads& threads;
    ~StopWhenLeaving() { threads.stop(); }
};

// A fatal stop: logged, then the shutdown routines close the files, once. A second fatal
// error during that shutdown only adds its line to the log.
int fatalStop(const BoardFatal& fatal) {
    tellFailure(fatal.what());
    try {
        host::shutdownHost();
    } catch (const BoardFatal& again) {
        logEvent(std::string("fatal during shutdown: ") + again.what());
    }
    return 1;
}

// How often the syncer synced, for the operator who weighs what durability costs.
void logSyncerFigures(const keyed::CommitSyncer::Figures& figures) {
    logEvent("writes synced for durability: " + std::to_string(figures.fileSyncs) +
             " file syncs in " + std::to_string(figures.rounds) + " rounds");
}

// Runs the board once the directory, configuration and accounts are in place. The event loop,
// the clock and the host environment outlive everything the host core may still call during a fatal
// stop.
int serveBoard(const BoardConfig& config, AccountStore& accounts, const SshHostKey& hostKey) {
    const int ioThreadsWanted =
        ioThreadCount(config.ioThreads, std::thread::hardware_concurrency());
    std::string descriptorCause;
    if (!fitDescriptorLimit(config.channels, ioThreadsWanted, config.sshEnabled, descriptorCause)) {
        return failStart(descriptorCause);
    }
    asio::io_context io(1);
    AsioClock clock(io);
    HostEnvironment environment(clock);
    try {
        host::startHost(config.channels, environment);
        std::string cause;
        if (!loadModules(config, cause)) {
            host::shutdownHost();
            return failStart(cause);
        }
        Switchboard switchboard(io, clock, config, accounts, environment);
        // What a caller is told of a write leaves only once the syncer has made it durable.
        const keyed::CommitSyncer syncer(
            [&switchboard](keyed::WriteTicket) { switchboard.writesDurable(); },
            [](const std::string& line) { logEvent("console: " + line); });
        switchboard.holdOutputUntilDurable();
        switchboard.stopOnSignals();
        IoThreads ioThreads(io,
                            ioThreadCount(config.ioThreads, std::thread::hardware_concurrency()));
        ioThreads.start();
        DoorListener doors(io, switchboard,
                           [&switchboard](std::shared_ptr<Connection> connection, DirectCall call) {
                               switchboard.seat(std::move(connection), std::move(call));
                           });
        if (!doors.listen(cause)) {
            host::shutdownHost();
            return failStart(cause);
        }
        // The web and SSH listeners before the telnet port: the telnet port's "listening on"
        // line, which scripts wait for, comes last, when the board is all but running.
        HubLinks hub(accounts, clock, switchboard.callLog(),
                     [&switchboard](const std::string& id) { return switchboard.userOnline(id); });
        if (!hub.start(cause)) {
            host::shutdownHost();
            return failStart(cause);
        }
        BoardStatus status(switchboard);
        status.showNetwork([&hub] {
            std::vector<LinkedBoardView> network;
            for (const LinkedBoard& board : hub.registered())
                network.push_back({board.name, hub.nodesInUse(board.name)});
            return network;
        });
        WebListener web(io, switchboard, ioThreads, [&status] { return status.json(); });
        if (config.webEnabled && !web.listen(companionFolders().shared + "/web",
                                             config.webListenAddress, config.webPort, cause)) {
            return failListen(cause, web.portRefused(), PortKind::Web, config.webListenAddress);
        }
        SshListener ssh(io, switchboard, ioThreads, switchboard.desk(), switchboard.accounts(),
                        [&hub](std::shared_ptr<Connection> inner) {
                            return std::make_shared<DoorLinkConnection>(std::move(inner), hub);
                        });
        if (config.sshEnabled &&
            !ssh.listen(config.sshListenAddress, config.sshPort, hostKey, cause)) {
            return failListen(cause, ssh.portRefused(), PortKind::Ssh, config.sshListenAddress);
        }
        RloginListener rlogin(io, switchboard, switchboard.desk(), hub);
        if (config.rloginEnabled &&
            !rlogin.listen(config.rloginListenAddress, config.rloginPort, cause)) {
            host::shutdownHost();
            return failStart(cause);
        }
        TelnetListener telnet(io, switchboard, ioThreads);
        // The I/O threads end before anything they may still call on the loop's side goes.
        const StopWhenLeaving stopThreads{ioThreads};
        if (!telnet.listen(config.listenAddress, config.port, cause)) {
            return failListen(cause, telnet.portRefused(), PortKind::Telnet, config.listenAddress);
        }
        // A person at the console is told how to call the board and how to stop it; a service
        // manager's log gets only the log lines, and the manager hears that the board is ready
        // and, later, that it stops.
        const BoardPorts ports{config.listenAddress,    telnet.port(),
                               config.sshListenAddress, ssh.port(),
                               config.webListenAddress, web.port()};
        if (::isatty(STDOUT_FILENO)) {
            std::fputs(readyBanner(config.boardName, ports).c_str(), stdout);
            std::fflush(stdout);
        }
        switchboard.whenStopping(noticeStopping);
        noticeReady(serviceStatus(ports));
        const int exitStatus = switchboard.run();
        logSyncerFigures(syncer.figures());
        return exitStatus;
    } catch (const BoardFatal& fatal) {
        return fatalStop(fatal);
    }
}

}  // namespace

const char* serveUsage() {
    return "  bbshost serve DIR [--listen ADDR:PORT] [--ssh ADDR:PORT | --no-ssh]\n"
           "                    [--web ADDR:PORT | --no-web] [--rlogin ADDR:PORT]\n"
           "                                           run the board from data directory DIR\n"
           "  bbshost DIR                              the same\n";
}

int runServeCommand(int argc, char** argv) {
    ServeArguments arguments;
    if (!parseArguments(argc, argv, arguments)) {
        std::fprintf(stderr, "usage:\n%s", serveUsage());
        return 2;
    }
    if (sodium_init() < 0) return failStart("The libsodium library cannot start");
    if (chdir(arguments.directory.c_str()) != 0) {
        return failStart("Cannot enter data directory " + arguments.directory + ": " +
                         std::strerror(errno));
    }
    BoardConfig config;
    std::string cause;
    if (!loadBoardConfig(CONFIG_FILE, config, cause)) {
        // A directory that holds no board at all gets the command that makes one.
        if (!isBoardDirectory("."))
            cause += " (make a data directory with: " +
                     programCommand("init " + shellWord(arguments.directory)) + ")";
        return failStart(cause);
    }
    if (!arguments.listen.empty() && !applyListenOption(arguments.listen, config, cause)) {
        tellError("bbshost", "--listen " + arguments.listen + ": " + cause);
        return 2;
    }
    if (!arguments.web.empty() && !applyWebOption(arguments.web, config, cause)) {
        tellError("bbshost", "--web " + arguments.web + ": " + cause);
        return 2;
    }
    if (arguments.noWeb) config.webEnabled = false;
    if (!arguments.ssh.empty() && !applySshOption(arguments.ssh, config, cause)) {
        tellError("bbshost", "--ssh " + arguments.ssh + ": " + cause);
        return 2;
    }
    if (arguments.noSsh) config.sshEnabled = false;
    if (!arguments.rlogin.empty() && !applyRloginOption(arguments.rlogin, config, cause)) {
        tellError("bbshost", "--rlogin " + arguments.rlogin + ": " + cause);
        return 2;
    }
    // One board per data directory, for as long as this process runs.
    const std::string directory = std::filesystem::current_path().string();
    DataDirectoryLock lock;
    if (!lock.acquire(directory, cause)) return failStart(cause);
    if (const std::string warning = openToOthersWarning(directory, openToOthers(directory));
        !warning.empty())
        logEvent(warning);
    if (!checkDataFormats(cause)) return failStart(cause);
    AccountStore accounts;
    if (!accounts.open(config.accountsFile, cause, false, AccountCommits::Grouped))
        return failStart(cause);
    logEvent("starting " + config.boardName + " in " + std::filesystem::current_path().string() +
             " with " + std::to_string(config.channels) + " channels");
    SshHostKey hostKey;
    if (config.sshEnabled && !loadHostKey(hostKey, cause)) return failStart(cause);
    return serveBoard(config, accounts, hostKey);
}

}  // namespace server
