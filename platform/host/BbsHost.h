// The host as a module sees it: plain C-style services and host state of the bulletin-board
// host (libbbshost). A module includes this header and platform/keyed/KeyedFile.h, nothing
// else of the platform.
//
// Everything here runs on the host's one thread. The host calls a module's routines one at a
// time, each to completion; the output buffer is empty whenever the host calls a routine.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "platform/host/EntrySpec.h"

// --- Registration -------------------------------------------------------------------------

// The record a module registers: its menu name and nine routine slots in the host's order.
struct ModuleRecord {
    char description[25];  // menu name, at most 24 characters
    int16_t (*logon)();    // slot 1: every caller's logon; returns 0
    int16_t (*input)();    // slot 2: a line of a caller inside the module; 0 lets them leave
    void (*status)();      // slot 3: status change; modules put defaultStatusRoutine here
    void (*slot4)();       // slot 4: unused
    void (*slot5)();       // slot 5: unused
    void (*hangup)();      // slot 6: a caller's line dropped
    void (*slot7)();       // slot 7: unused
    void (*slot8)();       // slot 8: unused
    void (*shutdown)();    // slot 9: the host stops
};

// The menu name in a module definition file (a line "Name: <menu name>"); an empty text when
// the file or the line is missing. The text stays valid until the next call.
const char* moduleNameFromMdf(const char* mdfFileName);

// Registers a module; returns its module number (0, 1, ...). The host keeps the pointer.
int16_t registerModule(ModuleRecord* record);

// The host's own status routine, for slot 3.
void defaultStatusRoutine();

// --- Message blocks and options ------------------------------------------------------------

struct MessageFile;  // a parsed, checked message file; owned by the host
using MessageBlock = MessageFile*;

// Opens and checks a message file and makes it current. A file that is missing or malformed
// stops start-up through the host's fatal report, with the file name, the line and the reason.
MessageBlock openMessageFile(const char* name);
void selectMessages(MessageBlock block);  // makes a block current, remembering the one before
void restoreMessages();                   // returns to the block current before
void closeMessageFile(MessageBlock block);

// Checks the current block against every entry the module reads (EntrySpec.h), so that a wrong file stops
// start-up at once instead of at the first use. It stops start-up through the host's fatal
// report, with the file, the line and the reason, at the first entry that the file lacks
// (unless its EntrySpec has a fallback, which the block then holds), that is of another kind, whose
// written bounds admit a value outside the module's, or whose conversions would take other
// arguments than the module passes (conversions for the first few of them only are fine, and
// so is none). Entries the module does not read are left alone.
void checkMessages(const EntrySpec* specs, int count);

// Options of the current block. A number the file lacks, an option of another kind, or bounds
// that do not hold the file's value stop start-up through the host's fatal report; there is no
// silent clamp.
int16_t numericOption(int16_t number, int16_t min, int16_t max);
int16_t yesNoOption(int16_t number);       // 1 for YES, 0 for NO
const char* stringOption(int16_t number);  // valid while the block is open

// --- Output -------------------------------------------------------------------------------

// One argument of a formatted text: a 16-bit number or a text. Made by formatMessage and its
// kin from their arguments; modules do not build these themselves.
struct FormatArg {
    enum Kind : uint8_t { Number, Text } kind;
    int16_t number;
    const char* text;
};

namespace hostdetail {
template <typename T>
inline constexpr bool isFormatNumber = std::is_same_v<std::remove_cvref_t<T>, int16_t>;
template <typename T>
inline constexpr bool isFormatText =
    std::is_same_v<std::decay_t<T>, const char*> || std::is_same_v<std::decay_t<T>, char*>;
template <typename T>
constexpr FormatArg toFormatArg(const T& value) {
    static_assert(isFormatNumber<T> || isFormatText<T>,
                  "formatted texts take 16-bit numbers (int16_t) and texts (char*) only");
    if constexpr (isFormatNumber<T>)
        return FormatArg{FormatArg::Number, value, nullptr};
    else
        return FormatArg{FormatArg::Text, 0, value};
}
}  // namespace hostdetail

// The untyped entry points behind the templates below.
void formatMessageArgs(int16_t number, const FormatArg* args, int count);
void formatTextArgs(const char* format, const FormatArg* args, int count);
const char* formatScratchArgs(const char* format, const FormatArg* args, int count);
[[noreturn]] void fatalErrorArgs(const char* format, const FormatArg* args, int count);

// Appends message `number` of the current block to the output buffer. The conversions of the
// text (%d %u %x %c %s with flags and widths, %%) take the arguments in order; an argument of
// the wrong kind, or a missing one, renders a visible placeholder. A message number the block
// lacks (or an entry of it that is no message) stops the host through its fatal report. Output
// that would pass the buffer is cut.
template <typename... Args>
void formatMessage(int16_t number, const Args&... args) {
    const FormatArg list[sizeof...(Args) + 1] = {hostdetail::toFormatArg(args)..., FormatArg{}};
    formatMessageArgs(number, list, static_cast<int>(sizeof...(Args)));
}

// Appends a literal format filled from the arguments.
template <typename... Args>
void formatText(const char* format, const Args&... args) {
    const FormatArg list[sizeof...(Args) + 1] = {hostdetail::toFormatArg(args)..., FormatArg{}};
    formatTextArgs(format, list, static_cast<int>(sizeof...(Args)));
}

// Formats into a scratch text and returns it; valid until the next formatScratch.
template <typename... Args>
const char* formatScratch(const char* format, const Args&... args) {
    const FormatArg list[sizeof...(Args) + 1] = {hostdetail::toFormatArg(args)..., FormatArg{}};
    return formatScratchArgs(format, list, static_cast<int>(sizeof...(Args)));
}

// Reports a condition under which the board cannot go on, on the console and in the log, and
// stops the host. Does not return.
template <typename... Args>
[[noreturn]] void fatalError(const char* format, const Args&... args) {
    const FormatArg list[sizeof...(Args) + 1] = {hostdetail::toFormatArg(args)..., FormatArg{}};
    fatalErrorArgs(format, list, static_cast<int>(sizeof...(Args)));
}

void sendOutput(int16_t channel);  // delivers the output buffer to a channel and keeps it
void clearOutput();                // empties the output buffer
void consoleStatus(const char* firstLine, const char* secondLine);  // the operator's console

// --- Input --------------------------------------------------------------------------------

inline constexpr int INPUT_WORD_LIMIT = 64;  // words of one line beyond this are joined to the last

// The words of the line being served, split at spaces. An empty line has no words and
// inputWords[0] is an empty text.
extern int16_t inputWordCount;
extern char* inputWords[INPUT_WORD_LIMIT];

// Makes inputWords[0] the whole line, from its first word to the end of its last word as
// typed. inputWordCount is left as it was (still 0 for an empty line).
void rejoinInput();

// Reads the line as a run of one-character commands: each call of nextCommandChar gives the
// next character that is not a space, in upper case (0 when there is none);
// commandCharsDone is 1 when the line holds no further command character.
void beginCommandChars();
char nextCommandChar();
int16_t commandCharsDone();

// --- Channels, users and accounts ---------------------------------------------------------

inline constexpr int16_t NO_CHANNEL = -1;
inline constexpr int16_t NO_MODULE = -1;

// The host's record of the caller on one channel.
struct UserRecord {
    int16_t moduleInEffect;  // the module the caller is in, NO_MODULE at the board menu
    int16_t subState;        // the module's state for this caller; 0 when the caller enters it
    int16_t online;          // 1 while a caller is logged on at this channel
};

// The caller's account, beginning with the user-ID.
struct AccountRecord {
    char userId[30];  // NUL-terminated, at most 29 characters
};

extern int16_t channelCount;           // number of channels, fixed at start-up
extern int16_t currentChannel;         // the channel being served, NO_CHANNEL in timer routines
extern UserRecord* currentUser;        // userTable entry of currentChannel (channel 0's in timers)
extern UserRecord* userTable;          // channelCount records, indexed by channel
extern AccountRecord* currentAccount;  // account of currentChannel
AccountRecord* accountOfChannel(int16_t channel);  // accounts are one array by channel

// The channel cursor, for walks over all channels: otherChannel from 0 to channelCount, and
// otherUser/otherAccount advanced together with it. Shared by every walk; never kept.
extern int16_t otherChannel;
extern UserRecord* otherUser;
extern AccountRecord* otherAccount;

// --- Keys ---------------------------------------------------------------------------------

int16_t hasKey(const char* keyName);  // 1 when the served caller holds the key; "" is held by all
int16_t hasKeyOption(int16_t optionNumber);  // hasKey of the key named by a text option

// --- Timer, random numbers, time, memory --------------------------------------------------

// Calls the routine once, `seconds` from now, with currentChannel NO_CHANNEL.
void scheduleRoutine(int16_t seconds, void (*routine)());
void seedRandom(uint16_t seed);
int16_t randomNumber();  // 0 .. 32767
int32_t currentTime();   // seconds since the epoch (the test host's clock in tests)
// Zero-filled memory that the module never frees: it lasts while the module is loaded (the host
// frees it after unloading the modules). Null when it cannot be had.
void* allocZeroed(std::size_t bytes);

// --- Text helpers -------------------------------------------------------------------------

int16_t sameText(const char* a, const char* b);  // 1 when equal regardless of letter case
const char* longToText(int32_t value);           // decimal; valid until the next call
void copyText(char* target, const char* source);
void copyTextBounded(char* target, const char* source,
                     std::size_t bound);  // at most bound-1 characters and a NUL
void appendText(char* target, const char* source);
int16_t textLength(const char* text);  // saturates at 32767
void fillBytes(void* target, uint8_t value, std::size_t count);
int16_t textToInt(
    const char* text);  // value of the leading digits (after an optional '-'); 0 if none; saturates

// --- Question health ----------------------------------------------------------------------

// How a question put to a room ended.
inline constexpr int16_t QUESTION_SOLVED = 1;      // a player gave the answer
inline constexpr int16_t QUESTION_GIVEN_AWAY = 2;  // the hints ran out and the answer was shown
inline constexpr int16_t QUESTION_FORCED = 3;      // a player forced the answer
inline constexpr int16_t QUESTION_LEFT_OPEN = 4;   // still open when the module shut down

// One question put to a room and how it ended.
struct QuestionOutcome {
    int16_t room;        // 0..9
    int16_t number;      // the question's number in the room's file
    int32_t putTime;     // currentTime() when it was put
    int16_t hintsShown;  // hints shown when it ended
    int16_t ending;      // QUESTION_SOLVED .. QUESTION_LEFT_OPEN
    int16_t points;      // points won by the solver; 0 unless solved
    char solver[30];     // the solver's user-ID; empty unless solved
    int16_t players;     // players in the room when it ended; 0: it was asked of nobody
};

// Records an outcome in the board's question-health file. The host queues it and writes
// queued outcomes in batches on a thread of its own, so the call never waits for the disk;
// the batch still queued when the process is killed is lost, nothing written before it. A
// batch the file refuses (a full disk) stays queued and is written once the file takes it.
void reportQuestionOutcome(const QuestionOutcome* outcome);

// The numbers of the questions last put in a room, newest first, from the question-health
// file (outcomes still queued included): fills at most `limit` and returns the count.
int16_t recentQuestionNumbers(int16_t room, int16_t* numbers, int16_t limit);

// --- Alternate answers --------------------------------------------------------------------

// The other answers that a question pack accepted for question `number` of room `room`, kept
// beside the question files by `bbshost questions import` (question-alternates.db), and only
// while the question still reads `question` and `answer`: alternate `index` (from 0), or null
// past the last. The text is valid until the next call. A file that is missing gives none; one
// that cannot be read gives none and is reported to the operator once; the board plays on.
const char* questionAlternate(int16_t room, int16_t number, const char* question,
                              const char* answer, int16_t index);

// Forgets the alternates of question `number` of room `room`, as when the sysop rewrote it.
void dropQuestionAlternates(int16_t room, int16_t number);

// --- Terminal -----------------------------------------------------------------------------

// The character the board shows at the start of the line after output for a typing caller;
// 0 for none.
void setChannelMark(int16_t channel, char mark);

// --- The board's public page ----------------------------------------------------------------

// What a module tells the board's public page (a web page anyone may read): where its callers
// are, its rooms and its best list; never answers, keys or addresses. A module registers one
// routine; the host calls it, with currentChannel NO_CHANNEL, whenever the page wants fresh
// facts, and the routine answers with the report calls below. The routine sends nothing; output
// it formats is dropped. Texts are CP437 and are copied.
void registerPublicStatus(int16_t module, void (*routine)());

// Calls of the public status routine, valid only while it runs (ignored at other times).
void reportCallerPlace(int16_t channel, const char* place);  // e.g. "room 3", "game menu"
void reportRoom(int16_t room, const char* name, int32_t questionCount, int16_t open);
void reportBest(const char* userId, int32_t total);  // the best list, best first, ten at most
