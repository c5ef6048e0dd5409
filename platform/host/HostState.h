// Internal to libbbshost: the state that the host services and the host core share, and the
// internal entry points between their files. Modules never include this header.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host/BbsHost.h"
#include "platform/host/HostCore.h"

namespace host::detail {

// A one-shot timer set by scheduleRoutine.
struct Timer {
    int64_t due;        // the clock's second at which it runs
    uint64_t sequence;  // order of scheduling; timers due together run in this order
    void (*routine)();
};

// Everything the host keeps between calls, reset by startHost.
struct HostState {
    Transport* transport = nullptr;              // null before startHost
    std::vector<UserRecord> users;               // one per channel
    std::vector<AccountRecord> accounts;         // one per channel
    std::vector<std::vector<std::string>> keys;  // keys held by the caller of each channel
    std::vector<ModuleRecord*> modules;          // by module number
    std::vector<void*> libraries;                // dlopen handles, in load order
    std::vector<Timer> timers;                   // pending, in no particular order
    uint64_t nextTimerSequence = 0;
    uint32_t randomState = 1;
    std::vector<void*> allocations;  // allocZeroed blocks, freed when the modules are unloaded

    // At process exit the blocks still held go with the state, so a leak checker sees none.
    ~HostState() {
        for (void* block : allocations) std::free(block);
    }
};

HostState& state();

// Points currentChannel/currentUser/currentAccount at a channel (NO_CHANNEL: channel 0's records).
void setCurrentChannel(int16_t channel);
bool validChannel(int channel);

// Resets of the parts that keep their own state.
void resetMessageBlocks();
void resetOutput();
void resetInput();

// The text of message `number` of the current block; a missing one ends the board.
const char* messageText(int16_t number);

// The output buffer's text, for the core and the tests.
std::string_view outputText();

// Splits a line into inputWords/inputWordCount and keeps it for the command characters.
void setInputLine(std::string_view line);

// The one place that ends the board: the transport's fatal report (or standard error and exit
// when no transport is started).
[[noreturn]] void reportFatal(std::string_view text);

// What Transport::fatal does unless a transport overrides it: the text on the console (when
// there is a transport) and standard error, then exit status 1.
[[noreturn]] void defaultFatal(std::string_view text, Transport* console);

}  // namespace host::detail
