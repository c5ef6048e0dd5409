// `bbshost door DIR --dropfile FILE [--stdio]`: the program another board starts for one of its
// callers. It reads the drop file, connects to the running board of DIR through the door socket
// (or, with --hub, to a hub over SSH), says who the caller is in its hello and relays the
// caller's bytes until the call ends.
#include "board/admin/DoorCommand.h"

#include "board/CallerTexts.h"
#include "board/DataDirectory.h"
#include "board/admin/CommandArgs.h"
#include "board/door/DoorCallerLine.h"
#include "board/door/DoorIdentity.h"
#include "board/door/DoorProtocol.h"
#include "board/door/DoorRelay.h"
#include "board/door/DropFile.h"
#include "board/door/HubLink.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace server {
namespace {

enum DoorStatus : int {
    CALL_DONE = 0,          // the caller left the game, ran out of time or hung up
    CALL_BROKEN = 1,        // the board stopped or went away during the call
    BAD_ARGUMENTS = 2,      // usage shown
    BAD_DROP_FILE = 3,      // unreadable, malformed, or its handle unusable
    BOARD_NOT_RUNNING = 4,  // no door socket, or nobody listening on it
    CALL_REFUSED = 5,       // the socket's permissions or the board turned the door away
};

constexpr const char* PERMISSION_HINT =
    " (run the door as the board's user or a member of its group)";

int stopPipe[2] = {-1, -1};

extern "C" void noteStopSignal(int signal) {
    const char number = static_cast<char>(signal);
    const int saved = errno;
    (void)!::write(stopPipe[1], &number, 1);
    errno = saved;
}

// SIGHUP, SIGTERM and SIGINT end the relay through the stop pipe, so the terminal is given back
// and the board sees the call end; a write to a gone peer is an error, not a signal.
bool catchStopSignals() {
    if (::pipe2(stopPipe, O_CLOEXEC | O_NONBLOCK) != 0) return false;
    struct sigaction stop {};
    stop.sa_handler = noteStopSignal;
    sigemptyset(&stop.sa_mask);
    for (int signal : {SIGHUP, SIGTERM, SIGINT}) sigaction(signal, &stop, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
    return true;
}

int stopSignal() {
    char number = 0;
    return ::read(stopPipe[0], &number, 1) == 1 ? number : 0;
}

struct DoorArguments {
    std::string directory;  // the board of this machine; empty with --hub
    bool hub = false;       // --hub: the board is a hub, reached over SSH
    HubSetup hubSetup;      // --hub, --identity, --hub-fingerprint
    std::string dropFile;
    bool stdio = false;
    std::string board;  // --board: the calling board's name, over the drop file's
    bool boardGiven = false;
    std::string charset = "cp437";
};

// --hub HOST[:PORT] with --identity KEYFILE (and maybe --hub-fingerprint) instead of DIR.
bool parseHubArguments(const CommandArgs& args, DoorArguments& arguments, std::string& why) {
    const auto hub = args.options.find("--hub");
    arguments.hub = hub != args.options.end();
    if (!arguments.hub) {
        for (const char* option : {"--identity", "--hub-fingerprint"}) {
            if (args.options.count(option) != 0) {
                why = std::string(option) + " goes with --hub";
                return false;
            }
        }
        return true;
    }
    if (!args.positional.empty()) {
        why = "a door to a hub takes no data directory";
        return false;
    }
    const auto identity = args.options.find("--identity");
    if (identity == args.options.end()) {
        why =
            "--identity KEYFILE is missing (the board's key for the hub; bbshost door-key makes "
            "one)";
        return false;
    }
    arguments.hubSetup.identityPath = identity->second;
    if (const auto pinned = args.options.find("--hub-fingerprint"); pinned != args.options.end()) {
        if (!pinned->second.starts_with("SHA256:")) {
            why = "--hub-fingerprint takes the SHA256:... fingerprint of the hub's host key";
            return false;
        }
        arguments.hubSetup.pinnedFingerprint = pinned->second;
    }
    return parseHubAddress(hub->second, arguments.hubSetup, why);
}

bool parseArguments(int argc, char** argv, DoorArguments& arguments, std::string& why) {
    CommandArgs args;
    if (!parseCommandArgs(
            argc, argv, 1,
            {"--dropfile", "--board", "--charset", "--hub", "--identity", "--hub-fingerprint"},
            {"--stdio"}, args, why)) {
        return false;
    }
    if (args.help) return false;
    if (!parseHubArguments(args, arguments, why)) return false;
    if (!arguments.hub && args.positional.size() != 1) {
        why = args.positional.empty() ? "the data directory is missing" : "too many words";
        return false;
    }
    if (args.options.count("--dropfile") == 0) {
        why = "--dropfile FILE is missing";
        return false;
    }
    if (!arguments.hub) arguments.directory = args.positional[0];
    arguments.dropFile = args.options["--dropfile"];
    arguments.stdio = args.flags.count("--stdio") != 0;
    if (auto board = args.options.find("--board"); board != args.options.end()) {
        const std::string fault = nameFault(board->second, DropFile::MAX_BOARD_NAME);
        if (!fault.empty()) {
            why = "--board " + fault;
            return false;
        }
        arguments.board = board->second;
        arguments.boardGiven = true;
    }
    if (auto charset = args.options.find("--charset"); charset != args.options.end()) {
        if (charset->second != "cp437" && charset->second != "utf-8") {
            why = "--charset must be cp437 or utf-8";
            return false;
        }
        arguments.charset = charset->second;
    }
    return true;
}

// Reports a door that cannot go on: the sysop's message on standard error, the caller's line
// when there is a caller to tell.
int giveUp(DoorCallerLine* caller, const char* tell, int status, const std::string& message) {
    std::fprintf(stderr, "bbshost door: %s\n", message.c_str());
    if (caller) caller->tell(tell);
    return status;
}

// The caller's line as the drop file and --stdio name it; `why` when its handle is unusable.
std::unique_ptr<DoorCallerLine> openCallerLine(const DoorArguments& arguments,
                                               const DropFile& dropFile, std::string& why) {
    if (arguments.stdio || dropFile.commType == CommType::Local) {
        auto line = DoorCallerLine::stdio();
        line->takeTerminal();
        return line;
    }
    if (!checkCallerHandle(dropFile, why)) return nullptr;
    return DoorCallerLine::descriptor(dropFile.handle, dropFile.commType == CommType::Telnet);
}

// Connects to the door socket of the data directory. The socket is reached from inside the
// directory, so a long directory path cannot overflow the socket address. -1 with `why` and
// `status` when the board cannot be reached.
int connectToBoard(const std::string& directory, std::string& why, int& status) {
    const std::string socketPath = directory + "/" + DOOR_SOCKET_NAME;
    status = BOARD_NOT_RUNNING;
    if (::chdir(directory.c_str()) != 0) {
        const int error = errno;
        why = "cannot enter the data directory " + directory + ": " + std::strerror(error);
        if (error == EACCES) {
            status = CALL_REFUSED;
            why += PERMISSION_HINT;
        }
        return -1;
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        why = std::string("cannot make a socket: ") + std::strerror(errno);
        return -1;
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, DOOR_SOCKET_NAME, sizeof address.sun_path - 1);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) return fd;
    const int error = errno;
    ::close(fd);
    if (error == ENOENT) {
        why = "the board of " + directory + " is not running (there is no " + socketPath + ")";
    } else if (error == ECONNREFUSED) {
        why = "the board of " + directory + " is not running (" + socketPath +
              " is left from an earlier run)";
    } else if (error == EACCES || error == EPERM) {
        status = CALL_REFUSED;
        why = socketPath + " refused the door: " + std::strerror(error) + PERMISSION_HINT;
    } else {
        why = "cannot connect to " + socketPath + ": " + std::strerror(error);
    }
    return -1;
}

DoorHello helloFor(const DoorArguments& arguments, const DropFile& dropFile,
                   const DoorCallerLine& caller) {
    DoorHello hello;
    hello.alias = dropFile.callerName();
    hello.board = arguments.boardGiven ? arguments.board : dropFile.boardName;
    hello.node = dropFile.node;
    hello.level = dropFile.securityLevel;
    hello.seconds = dropFile.secondsLeft;
    hello.emulation = dropFile.emulation;
    hello.charset = arguments.charset;
    caller.windowSize(hello.width, hello.height);
    if (hello.width > DoorHello::MAX_SIZE) hello.width = DoorHello::MAX_SIZE;
    if (hello.height > DoorHello::MAX_SIZE) hello.height = DoorHello::MAX_SIZE;
    return hello;
}

// The board of this machine through its door socket. With `board` set on success; else the
// exit status, the caller told.
int callLocalBoard(const std::string& directory, DoorCallerLine& caller,
                   std::unique_ptr<DoorBoardLink>& board) {
    int status = 0;
    std::string why;
    const int fd = connectToBoard(directory, why, status);
    if (fd < 0) {
        return giveUp(&caller,
                      status == BOARD_NOT_RUNNING ? callerText(CallerText::DoorNotRunning)
                                                  : callerText(CallerText::DoorNotAvailable),
                      status, why);
    }
    board = std::make_unique<DescriptorBoardLink>(fd);
    return CALL_DONE;
}

// The name the hub knows this board by: --board, else the board part of the drop file's name
// (what a door caller's user-ID carries), which is what the hub's sysop registers.
std::string linkName(const DoorHello& hello) {
    return doorNamePart(hello.board, DOOR_BOARD_PART_MAX);
}

// What the caller is told and the exit status of each way a hub link cannot be opened.
struct HubFailureAnswer {
    HubFailure failure;
    const char* tell;
    int status;
};

const HubFailureAnswer HUB_FAILURE_ANSWERS[] = {
    {HubFailure::Unreachable, callerText(CallerText::DoorNotRunning), BOARD_NOT_RUNNING},
    {HubFailure::BadIdentity, callerText(CallerText::DoorNotAvailable), BAD_ARGUMENTS},
    {HubFailure::KeyChanged, callerText(CallerText::DoorNotAvailable), CALL_REFUSED},
    {HubFailure::PinFile, callerText(CallerText::DoorNotAvailable), CALL_REFUSED},
    {HubFailure::Refused, callerText(CallerText::DoorNotAvailable), CALL_REFUSED},
};

// A hub over SSH, as for the local board: `board` set, or the exit status with the caller
// told (in the hub's own words when it turned the call away with some).
int callHub(DoorArguments& arguments, const DoorHello& hello, DoorCallerLine& caller,
            std::unique_ptr<DoorBoardLink>& board) {
    arguments.hubSetup.boardName = linkName(hello);
    if (arguments.hubSetup.boardName.empty()) {
        return giveUp(&caller, callerText(CallerText::DoorNotAvailable), BAD_ARGUMENTS,
                      "the board's name at the hub is unknown: give --board NAME");
    }
    HubFailure failure = HubFailure::Unreachable;
    std::string why;
    std::string told;
    board = HubLink::open(arguments.hubSetup, failure, why, told);
    if (board) return CALL_DONE;
    for (const HubFailureAnswer& answer : HUB_FAILURE_ANSWERS) {
        if (answer.failure != failure) continue;
        return giveUp(&caller, told.empty() ? answer.tell : told.c_str(), answer.status, why);
    }
    return giveUp(&caller, callerText(CallerText::DoorNotAvailable), CALL_REFUSED, why);
}

// The exit status of a relay's end, with its messages.
int finishCall(DoorCallerLine& caller, const RelayOutcome& outcome) {
    switch (outcome.kind) {
    case RelayOutcome::Kind::CallerHungUp:
        return CALL_DONE;
    case RelayOutcome::Kind::BoardGone:
        return giveUp(&caller, callerText(CallerText::DoorGoneDown), CALL_BROKEN, outcome.reason);
    case RelayOutcome::Kind::Stopped: {
        const int signal = stopSignal();
        if (signal == SIGHUP) return CALL_DONE;  // the calling board's caller has hung up
        return giveUp(&caller, callerText(CallerText::DoorStopped), CALL_BROKEN,
                      std::string("stopped by ") + (signal == SIGINT ? "SIGINT" : "SIGTERM"));
    }
    case RelayOutcome::Kind::Ended:
        break;
    }
    switch (outcome.end) {
    case DoorEnd::Returned:
        return CALL_DONE;
    case DoorEnd::BoardClosing:
        return giveUp(&caller, callerText(CallerText::DoorClosing), CALL_BROKEN,
                      "the board is closing down");
    case DoorEnd::Refused:
        // The board has told the caller why.
        std::fprintf(stderr, "bbshost door: the board refused the call: %s\n",
                     outcome.reason.c_str());
        return CALL_REFUSED;
    }
    return giveUp(&caller, callerText(CallerText::DoorGoneDown), CALL_BROKEN,
                  "the board ended the call in an unknown way");
}

}  // namespace

const char* doorUsage() {
    return "  bbshost door DIR --dropfile FILE [--stdio] [--board NAME] [--charset cp437|utf-8]\n"
           "                                           play as a door of another board\n"
           "  bbshost door --hub HOST[:PORT] --identity KEYFILE [--hub-fingerprint SHA256:...]\n"
           "               --dropfile FILE [--stdio] [--board NAME] [--charset cp437|utf-8]\n"
           "                                           the same, on a hub over SSH\n";
}

int runDoorCommand(int argc, char** argv) {
    DoorArguments arguments;
    std::string why;
    if (!parseArguments(argc, argv, arguments, why)) {
        if (!why.empty()) std::fprintf(stderr, "bbshost door: %s\n", why.c_str());
        std::fprintf(stderr, "usage:\n%s", doorUsage());
        return BAD_ARGUMENTS;
    }
    std::unique_ptr<DoorCallerLine> caller;
    if (arguments.stdio) caller = DoorCallerLine::stdio();
    DropFile dropFile;
    if (!readDropFile(arguments.dropFile, dropFile, why)) {
        return giveUp(caller.get(), callerText(CallerText::DoorNotAvailable), BAD_DROP_FILE,
                      arguments.dropFile + ": " + why);
    }
    caller = openCallerLine(arguments, dropFile, why);
    if (!caller) {
        return giveUp(nullptr, callerText(CallerText::DoorNotAvailable), BAD_DROP_FILE,
                      arguments.dropFile + ": " + why);
    }
    if (dropFile.secondsLeft == 0) {
        caller->tell(callerText(CallerText::DoorNoTime));
        return CALL_DONE;
    }
    if (!catchStopSignals()) {
        return giveUp(caller.get(), callerText(CallerText::DoorNotAvailable), CALL_BROKEN,
                      "cannot make a pipe");
    }
    const DoorHello hello = helloFor(arguments, dropFile, *caller);
    std::unique_ptr<DoorBoardLink> board;
    const int status = arguments.hub ? callHub(arguments, hello, *caller, board)
                                     : callLocalBoard(arguments.directory, *caller, board);
    if (!board) return status;
    std::string helloFrame;
    appendDoorFrame(helloFrame, DoorFrameKind::Hello, encodeDoorHello(hello));
    RelayOutcome outcome;
    if (board->write(helloFrame)) {
        outcome = relayCall(*caller, *board, stopPipe[0]);
    } else {
        outcome.reason = "the board closed the connection before the hello";
    }
    board.reset();
    return finishCall(*caller, outcome);
}

}  // namespace server
