// The game module's state: the ten game rooms, one record per host channel, the option values
// and the sub-state numbers of the input routine. Alive from initialise until the host stops.
#pragma once

#include <cstdint>

#include "platform/host/BbsHost.h"
#include "platform/keyed/KeyedFile.h"
#include "records/QuizFiles.h"

// Sub-states of a caller inside the module (UserRecord.subState). The numbers from 52 on are
// also the numbers of the prompt messages that lead into them.
inline constexpr int16_t SUB_ENTRY = 0;
inline constexpr int16_t SUB_MAIN_MENU = 52;
inline constexpr int16_t SUB_SYSOP_MENU = 53;
inline constexpr int16_t SUB_DISABLE_GAME = 54;
inline constexpr int16_t SUB_ENABLE_GAME = 55;
inline constexpr int16_t SUB_ADD_PICK_GAME = 56;
inline constexpr int16_t SUB_EDIT_PICK_GAME = 57;
inline constexpr int16_t SUB_EDIT_PICK_QUESTION = 58;
inline constexpr int16_t SUB_ADD_QUESTION_TEXT = 95;
inline constexpr int16_t SUB_ADD_ANSWER_TEXT = 96;
inline constexpr int16_t SUB_EDIT_QUESTION_TEXT = 100;
inline constexpr int16_t SUB_EDIT_ANSWER_TEXT = 101;
inline constexpr int16_t SUB_IN_GAME = 1000;

// Added to a room number in ChannelEntry.game while a sysop edits that room's questions, so
// that no comparison with a room number takes the sysop for a player of the room.
inline constexpr int16_t EDIT_GAME_BIAS = 1000;
inline constexpr int16_t NO_GAME = -1;

// One game room.
struct GameSlot {
    char name[15];           // from option 13+3g; empty: the room is not configured
    char description[30];    // from option 14+3g
    char keyName[15];        // from option 15+3g: the key needed to find and join the room
    int16_t enabled;         // 1 while the room may be played; the sysop menu turns it off and on
    int16_t questionActive;  // 1 while a question is open
    int16_t revealPos;       // index into answer of the next character to reveal
    int16_t hintsShown;      // hints shown for the open question, 0 .. maxHints
    char question[200];      // the open question (at most 199 characters)
    char answer[100];        // its answer (at most 99 characters)
    char hintMask[100];      // the answer as revealed so far: '*' or ' ' where still hidden
    keyed::KeyedFile file;   // the room's open question file, or null
    char fileName[13];       // "QZMOOT00.DAT" .. "QZMOOT09.DAT", fixed
    int16_t questionNumber;  // number of the open question in the question file
    int32_t putTime;         // currentTime() when the open question was put
    int16_t answerRule;      // ANSWER_RULE_EXACT (the default) or ANSWER_RULE_LENIENT
};

// The module's record of one host channel.
struct ChannelEntry {
    char userId[30];  // the caller's user-ID, copied when the caller enters the module
    int16_t game;     // NO_GAME, a room 0..9 while playing, room + EDIT_GAME_BIAS while editing
    int16_t editQuestionNumber;  // number of the question being modified
    char editQuestion[200];      // question text under edit
    char editAnswer[150];        // answer text under edit
};

extern int16_t gameCount;               // configured rooms, counted by loadGameTable; 0 before
extern GameSlot gameSlots[ROOM_COUNT];  // rooms 0 .. 9
extern ModuleRecord moduleRecord;       // the record registered with the host
extern int16_t moduleNumber;            // returned by registerModule
extern MessageBlock messageBlock;       // the module's open message file
extern int16_t tickSeconds;             // option 5: seconds between question ticks, 5..60
extern int16_t maxHints;                // option 6: hints before the answer is given away, 1..10
extern int16_t pointsTier[4];           // options 7..10: points after 0, 1, 2, 3 or more hints
extern int16_t forceAllowed;            // option 11: whether "force" gives the answer away
extern keyed::KeyedFile playerFile;     // "QZMOOTPL.DAT"
extern QuestionRecord questionBuffer;   // the one work record of every question-file user
extern ChannelEntry* channelEntries;    // one per host channel
extern ChannelEntry* currentEntry;      // the served channel's entry, set by inputRoutine
extern int16_t drawMode;                // DRAW_RANDOM (the default) or DRAW_FRESH, for every room
