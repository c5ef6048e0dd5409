// Internal to libbbshost: the one context record of the host core (HostState), which holds
// everything the services and the core keep between calls, and the internal entry points
// between their files. Modules never include this header.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host/BbsHost.h"
#include "platform/host/Formatter.h"
#include "platform/host/HostCore.h"
#include "platform/host/MessageFile.h"

namespace host::detail {

inline constexpr std::size_t OUTPUT_CAPACITY = 16 * 1024;  // bytes, with the terminator
inline constexpr std::size_t SCRATCH_CAPACITY = 2 * 1024;
inline constexpr std::size_t NUMBER_TEXT_CAPACITY = 16;  // longToText: "-2147483648" and more

class HealthWriter;      // HealthWriter.h
class AlternateAnswers;  // AlternateAnswers.h

// A one-shot timer set by scheduleRoutine.
struct Timer {
    int64_t due;        // the clock's second at which it runs
    uint64_t sequence;  // order of scheduling; timers due together run in this order
    void (*routine)();
};

// The open message files, the current one and the ones selected before it.
struct MessageBlocks {
    std::vector<std::unique_ptr<MessageFile>> open;  // every block until closeMessageFile
    MessageFile* current = nullptr;                  // the current block; null before any select
    std::vector<MessageFile*> earlier;               // blocks current before, most recent last
};

// The line being served, behind inputWords/inputWordCount and the command characters.
struct InputLine {
    std::string typed;              // the line as typed
    std::string wordBuffer;         // the line with a NUL after each word; inputWords point here
    std::string joined;             // first word to the end of the last, for rejoinInput
    char emptyWord[1] = {'\0'};     // what inputWords hold beyond the line's words
    std::size_t commandCursor = 0;  // next character of `typed` for nextCommandChar
};

// The output buffer and the texts that services hand out until their next call.
struct OutputTexts {
    char buffer[OUTPUT_CAPACITY];                // formatMessage/formatText append here
    TextSink sink{buffer, OUTPUT_CAPACITY};      // the buffer's length and its bound
    char scratch[SCRATCH_CAPACITY];              // formatScratch's result
    char numberText[NUMBER_TEXT_CAPACITY] = {};  // longToText's result
    std::string mdfName;                         // moduleNameFromMdf's result
};

// Everything the host keeps between calls. startHost resets it for a new run of the core.
// Besides it, the host keeps only the variables that modules read by name (BbsHost.h:
// channelCount, currentChannel, inputWords, ...); the core keeps them pointing into this record.
struct HostState {
    Environment* environment = nullptr;          // null before startHost
    std::vector<UserRecord> users;               // one per channel
    std::vector<AccountRecord> accounts;         // one per channel
    std::vector<std::vector<std::string>> keys;  // keys held by the caller of each channel
    std::vector<ModuleRecord*> modules;          // by module number
    std::vector<void*> libraries;                // dlopen handles, in load order
    std::vector<Timer> timers;                   // pending, in the order they were scheduled
    uint64_t nextTimerSequence = 0;
    uint32_t randomState = 1;
    std::vector<void*> allocations;  // allocZeroed blocks, freed when the modules are unloaded
    std::vector<void (*)()> publicStatusRoutines;  // by module number; null for none
    PublicStatus* gathering = nullptr;  // the report being filled while a status routine runs
    int gatheringModule = -1;           // the module whose status routine runs, -1 outside
    MessageBlocks messages;
    InputLine input;
    OutputTexts output;
    std::shared_ptr<HealthWriter> health;  // the question-health writer, made at its first use
    std::shared_ptr<AlternateAnswers> alternates;  // the alternates file, opened at first use
    uint64_t ticketAtRoutine = 0;  // the newest write ticket when the running routine began

    HostState() = default;
    HostState(const HostState&) = delete;  // the output sink points into the record itself
    HostState& operator=(const HostState&) = delete;

    // At process exit the blocks still held go with the state, so a leak checker sees none.
    ~HostState() {
        for (void* block : allocations) std::free(block);
    }
};

// The host's one context.
HostState& state();

// Points currentChannel/currentUser/currentAccount at a channel (NO_CHANNEL: channel 0's records).
void setCurrentChannel(int16_t channel);
bool validChannel(int channel);

// Forget every message block / the output buffer's text / the served line.
void resetMessageBlocks();
void resetOutput();
void resetInput();

// The text of message `number` of the current block; a missing one ends the board.
const char* messageText(int16_t number);

// The output buffer's text, for the core and the tests.
std::string_view outputText();

// Splits a line into inputWords/inputWordCount and keeps it for the command characters.
void setInputLine(std::string_view line);

// The one place that ends the board: the environment's fatal report (or standard error and exit
// when no environment is started).
[[noreturn]] void reportFatal(std::string_view text);

// What Environment::fatal does unless an environment overrides it: the text on the console (when
// there is an environment) and standard error, then exit status 1.
[[noreturn]] void defaultFatal(std::string_view text, Environment* console);

}  // namespace host::detail
