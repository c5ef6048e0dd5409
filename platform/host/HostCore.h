// The host core: channels, callers, modules and timers, knowing no transport. What it runs in,
// its environment (the board, the in-process test host), starts the core with an Environment
// of its own, feeds it logons, lines and hang-ups, and runs its timers; the core calls the
// modules' routines and hands each channel's output to the environment.
//
// Single-threaded: every call comes from the environment's one thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace host {

// What the core needs from its environment.
class Environment {
public:
    virtual ~Environment() = default;
    // Output for a channel: CP437 bytes, CR as the line end.
    virtual void deliver(int channel, std::string_view text) = 0;
    // A line for the operator's console.
    virtual void console(std::string_view line) = 0;
    // The character to show at the start of a redrawn input line; 0 for none.
    virtual void channelMark(int channel, char mark) = 0;
    // Seconds since the epoch.
    virtual int64_t now() = 0;
    // The one-shot timers have changed (one was scheduled, or the due ones have run): the
    // environment asks secondsUntilNextTimer() again. The default does nothing.
    virtual void timersChanged() {}
    // The board cannot go on (fatalError, a fatal record-manager failure). The default writes
    // the text to the console and standard error and exits with status 1. Must not return.
    [[noreturn]] virtual void fatal(std::string_view text);
    // The title of the fatal report of a record-manager failure inside a module, which reads
    // "<title>: <OPERATION> status <n> on <file>". The core knows no module, so its default
    // names none; an environment that knows the module it serves names it.
    virtual std::string keyedFailureTitle() const;
};

// Starts the core with a number of channels, resetting every earlier state.
void startHost(int channelCount, Environment& environment);

// Loads a module: dlopen of the file, then one call of its _INIT__<NAME>MOD export, where NAME
// is the file's base name without extension ("QZMOOT.so" -> _INIT__QZMOOTMOD). Returns the
// number of modules registered by it, or -1 with the reason in `cause`.
int loadModule(const std::string& path, std::string& cause);

int moduleCount();
const char* moduleName(int module);  // the ModuleRecord description

// A caller logs on at a channel: the account's user-ID and the keys it holds. Runs every
// module's logon routine for that channel.
void logon(int channel, const std::string& userId, const std::vector<std::string>& keys);

// The caller enters a module: sub-state 0, then at once the module's input routine with an
// empty line. Returns true while the caller stays in the module.
bool enterModule(int channel, int module);

// A line of a caller who is inside a module. Returns false when the module let the caller
// go (result 0): the caller is back at the board menu.
bool inputLine(int channel, std::string_view line);

// The module a caller is in, or -1 at the board menu.
int moduleOf(int channel);

// The caller's line dropped: every module's hang-up routine runs with currentChannel set to it
// and the caller's user record unchanged; then the channel is free.
void hangup(int channel);

// The host stops: every module's shutdown routine, then the modules are unloaded.
void shutdownHost();

// The facts that the modules' public status routines report (see registerPublicStatus).
struct PublicRoom {
    int module;         // module number
    int room;           // the module's own room number
    std::string name;   // CP437
    int32_t questions;  // questions in the room
    bool open;          // whether callers may play it now
};
struct PublicBest {
    int module;
    std::string userId;  // CP437
    int32_t total;
};
struct PublicStatus {
    std::vector<std::string> places;  // by channel: where the module says the caller is, or ""
    std::vector<PublicRoom> rooms;
    std::vector<PublicBest> best;  // per module, best first
};

// Calls every registered public status routine, in module order, and returns what they said.
PublicStatus gatherPublicStatus();

// Reads a message file and checks it as openMessageFile does, without opening it for a module
// (for tools such as `bbshost init`). True with the value of every text option by number; false
// with the cause, "<file> line <n>: <reason>" (or "<file>: <reason>" when the file cannot be read).
bool readMessageFileTexts(const std::string& path, std::map<int, std::string>& texts,
                          std::string& cause);

// Where the value of entry `number` stands in `text`, a message file's text as read: the bytes
// between its braces, [begin, end), as the file's grammar reads them, so that a tool can rewrite
// one entry and leave every other byte of the sysop's file as it was. False with the cause, as
// above, when the text is no valid message file; `found` false when it has no such entry.
bool locateMessageValue(std::string_view text, const std::string& fileName, int16_t number,
                        bool& found, std::size_t& begin, std::size_t& end, std::string& cause);

// What output handed to Environment::deliver now must wait for: 0 when the routine being run has
// written nothing so far (the output may go at once), else the ticket of its newest write
// (platform/keyed/Durability.h: the record files' commits, the question-health rows of solved
// questions), which must be durable before the output reaches its caller, so that nobody is
// told of a write a power loss could take.
uint64_t outputDurableAfter();

// Timers: seconds until the earliest one-shot timer is due (-1 when none), and running every
// timer whose time has come (timers they schedule for "now" wait for the next call).
int64_t secondsUntilNextTimer();
void runDueTimers();

}  // namespace host
