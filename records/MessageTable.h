// Every entry of the quiz's message file QZMOOT.MCV, declared once: the options the module reads
// and the messages it formats, with their numbers, names, kinds, bounds and arguments. The
// module's constants, the check of the file at start-up (checkMessages), the sysop's keys of
// `bbshost init`, the test host's numbered file and the tests of the shipped file all come from
// this one list. Adding an option or a message is one line here and its text in QZMOOT.MCV.
#pragma once

#include <cstdint>
#include <iterator>

#include "platform/host/EntrySpec.h"

// One line per entry: X(CONSTANT, number, name for people, shape[, fallback])
//   shape     QZ_TEXT, QZ_YES_NO, QZ_NUMBER(min, max) with the bounds the module takes, or
//             QZ_MESSAGE("arguments"), the kinds of what the module passes in order: 'd' a
//             16-bit number, 's' a text ("" for none)
//   fallback  only for an entry that an older QZMOOT.MCV may lack: its value then, written as
//             in the file (without braces); the file's own entry always wins
// The sub-state numbers 52 to 58, 95, 96, 100 and 101 are also the numbers of their prompts.
// clang-format off
#define QZMOOT_MESSAGE_FILE(X)                                                                   \
    /* Options */                                                                                \
    X(OPT_SYSOP_KEY,            2, "SYSKEY",   QZ_TEXT)            /* key of the sysop */         \
    X(OPT_TICK_SECONDS,         5, "TICKSECS", QZ_NUMBER(5, 60))   /* between question ticks */   \
    X(OPT_MAX_HINTS,            6, "MAXHINTS", QZ_NUMBER(1, 10))   /* before the answer is given */\
    X(OPT_POINTS_TIER_0,        7, "PTS0HINT", QZ_NUMBER(1, 100))  /* points after no hint */     \
    X(OPT_POINTS_TIER_1,        8, "PTS1HINT", QZ_NUMBER(1, 100))  /* after one hint */           \
    X(OPT_POINTS_TIER_2,        9, "PTS2HINT", QZ_NUMBER(1, 100))  /* after two */                \
    X(OPT_POINTS_TIER_3,       10, "PTS3HINT", QZ_NUMBER(1, 100))  /* after three or more */      \
    X(OPT_FORCE_ALLOWED,       11, "FORCEOK",  QZ_YES_NO)          /* "force" gives it away */    \
    X(OPT_ROOM_NAME_0,         13, "GAME0",    QZ_TEXT)            /* empty: room not set up */   \
    X(OPT_ROOM_DESCRIPTION_0,  14, "GAMEDES0", QZ_TEXT)                                           \
    X(OPT_ROOM_KEY_0,          15, "GAMEKEY0", QZ_TEXT)            /* key needed to play */       \
    X(OPT_ROOM_NAME_1,         16, "GAME1",    QZ_TEXT)                                           \
    X(OPT_ROOM_DESCRIPTION_1,  17, "GAMEDES1", QZ_TEXT)                                           \
    X(OPT_ROOM_KEY_1,          18, "GAMEKEY1", QZ_TEXT)                                           \
    X(OPT_ROOM_NAME_2,         19, "GAME2",    QZ_TEXT)                                           \
    X(OPT_ROOM_DESCRIPTION_2,  20, "GAMEDES2", QZ_TEXT)                                           \
    X(OPT_ROOM_KEY_2,          21, "GAMEKEY2", QZ_TEXT)                                           \
    X(OPT_ROOM_NAME_3,         22, "GAME3",    QZ_TEXT)                                           \
    X(OPT_ROOM_DESCRIPTION_3,  23, "GAMEDES3", QZ_TEXT)                                           \
    X(OPT_ROOM_KEY_3,          24, "GAMEKEY3", QZ_TEXT)                                           \
    X(OPT_ROOM_NAME_4,         25, "GAME4",    QZ_TEXT)                                           \
    X(OPT_ROOM_DESCRIPTION_4,  26, "GAMEDES4", QZ_TEXT)                                           \
    X(OPT_ROOM_KEY_4,          27, "GAMEKEY4", QZ_TEXT)                                           \
    X(OPT_ROOM_NAME_5,         28, "GAME5",    QZ_TEXT)                                           \
    X(OPT_ROOM_DESCRIPTION_5,  29, "GAMEDES5", QZ_TEXT)                                           \
    X(OPT_ROOM_KEY_5,          30, "GAMEKEY5", QZ_TEXT)                                           \
    X(OPT_ROOM_NAME_6,         31, "GAME6",    QZ_TEXT)                                           \
    X(OPT_ROOM_DESCRIPTION_6,  32, "GAMEDES6", QZ_TEXT)                                           \
    X(OPT_ROOM_KEY_6,          33, "GAMEKEY6", QZ_TEXT)                                           \
    X(OPT_ROOM_NAME_7,         34, "GAME7",    QZ_TEXT)                                           \
    X(OPT_ROOM_DESCRIPTION_7,  35, "GAMEDES7", QZ_TEXT)                                           \
    X(OPT_ROOM_KEY_7,          36, "GAMEKEY7", QZ_TEXT)                                           \
    X(OPT_ROOM_NAME_8,         37, "GAME8",    QZ_TEXT)                                           \
    X(OPT_ROOM_DESCRIPTION_8,  38, "GAMEDES8", QZ_TEXT)                                           \
    X(OPT_ROOM_KEY_8,          39, "GAMEKEY8", QZ_TEXT)                                           \
    X(OPT_ROOM_NAME_9,         40, "GAME9",    QZ_TEXT)                                           \
    X(OPT_ROOM_DESCRIPTION_9,  41, "GAMEDES9", QZ_TEXT)                                           \
    X(OPT_ROOM_KEY_9,          42, "GAMEKEY9", QZ_TEXT)                                           \
    X(OPT_LOGON_NOTICE,        43, "LOGONANN", QZ_YES_NO)          /* read at each logon */       \
    X(OPT_DRAW_MODE,           120, "DRAWMODE", QZ_TEXT, "random") /* random or fresh */          \
    X(OPT_ANSWER_RULE_0,       121, "ANSRULE0", QZ_TEXT, "exact") /* exact or lenient */          \
    X(OPT_ANSWER_RULE_1,       122, "ANSRULE1", QZ_TEXT, "exact")                                 \
    X(OPT_ANSWER_RULE_2,       123, "ANSRULE2", QZ_TEXT, "exact")                                 \
    X(OPT_ANSWER_RULE_3,       124, "ANSRULE3", QZ_TEXT, "exact")                                 \
    X(OPT_ANSWER_RULE_4,       125, "ANSRULE4", QZ_TEXT, "exact")                                 \
    X(OPT_ANSWER_RULE_5,       126, "ANSRULE5", QZ_TEXT, "exact")                                 \
    X(OPT_ANSWER_RULE_6,       127, "ANSRULE6", QZ_TEXT, "exact")                                 \
    X(OPT_ANSWER_RULE_7,       128, "ANSRULE7", QZ_TEXT, "exact")                                 \
    X(OPT_ANSWER_RULE_8,       129, "ANSRULE8", QZ_TEXT, "exact")                                 \
    X(OPT_ANSWER_RULE_9,       130, "ANSRULE9", QZ_TEXT, "exact")                                 \
    /* Lifecycle */                                                                              \
    X(MSG_LOGON_NOTICE,        45, "LOGONMSG",  QZ_MESSAGE(""))                                   \
    X(MSG_HUNG_UP,            107, "HUNGUP",    QZ_MESSAGE("s"))    /* user-ID */                 \
    /* Main menu and room entry */                                                               \
    X(MSG_INSTRUCTIONS,        46, "INSTRUCT",  QZ_MESSAGE("dddd")) /* points after 0..3+ hints */\
    X(MSG_MENU_RETURN,         47, "MENUBACK",  QZ_MESSAGE(""))                                   \
    X(MSG_MENU_HEAD,           48, "MENUHEAD",  QZ_MESSAGE(""))                                   \
    X(MSG_ROOM_LINE,           49, "GAMELINE",  QZ_MESSAGE("dsds")) /* room, name, questions, */  \
    X(MSG_ROOM_LINE_UNAVAILABLE, 50, "GAMENOTAV", QZ_MESSAGE("dsds")) /* description */          \
    X(MSG_MENU_SYSOP_LINE,     51, "MENUSYS",   QZ_MESSAGE(""))                                   \
    X(MSG_MENU_PROMPT,         52, "MENUPRMT",  QZ_MESSAGE(""))                                   \
    X(MSG_NO_SUCH_ROOM,        64, "NOGAME",    QZ_MESSAGE(""))                                   \
    X(MSG_ROOM_KEY_MISSING,    65, "NOKEY",     QZ_MESSAGE(""))                                   \
    X(MSG_NOT_SYSOP,           66, "NOSYSOP",   QZ_MESSAGE(""))                                   \
    X(MSG_ALREADY_IN_ROOM,     67, "SAMEGAME",  QZ_MESSAGE(""))                                   \
    X(MSG_JOINED_ROOM,         74, "JOINED",    QZ_MESSAGE("s"))    /* user-ID */                 \
    X(MSG_ENTERED_ROOM,        76, "ENTERED",   QZ_MESSAGE("ds"))   /* room, description */       \
    X(MSG_LEFT_MODULE,         77, "LEFTMOD",   QZ_MESSAGE("s"))    /* user-ID */                 \
    X(MSG_GOODBYE,             78, "GOODBYE",   QZ_MESSAGE(""))                                   \
    X(MSG_ABOUT,              106, "ABOUT",     QZ_MESSAGE(""))                                   \
    /* Broadcast and presence */                                                                 \
    X(MSG_ONE_OTHER_HERE,     108, "ONEHERE",   QZ_MESSAGE("s"))    /* user-ID */                 \
    X(MSG_LAST_OTHER_HERE,    109, "LASTHERE",  QZ_MESSAGE("s"))    /* user-ID */                 \
    X(MSG_SCAN_HEAD,          112, "SCANHEAD",  QZ_MESSAGE(""))                                   \
    X(MSG_SCAN_LINE,          113, "SCANLINE",  QZ_MESSAGE("sds"))  /* user-ID, room, name */     \
    X(MSG_SCAN_FOOT,          114, "SCANFOOT",  QZ_MESSAGE(""))                                   \
    /* Question cycle */                                                                         \
    X(MSG_ANSWER_GIVEN_AWAY,   80, "GIVENUP",   QZ_MESSAGE("dss"))  /* number, question, answer */\
    X(MSG_HINT,                81, "HINT",      QZ_MESSAGE("ddss")) /* number, hints, q., mask */ \
    X(MSG_NEW_QUESTION,        82, "QUESTION",  QZ_MESSAGE("dss"))  /* number, question, mask */  \
    /* Scoring and standings */                                                                  \
    X(MSG_BEST_HEAD,           83, "BESTHEAD",  QZ_MESSAGE(""))                                   \
    X(MSG_BEST_LINE,           84, "BESTLINE",  QZ_MESSAGE("sdddddddddds")) /* user-ID, ten */   \
    X(MSG_BEST_FOOT,           85, "BESTFOOT",  QZ_MESSAGE(""))      /* scores, total as text */  \
    X(MSG_OWN_SCORE,           86, "OWNSCORE",  QZ_MESSAGE("ds"))   /* room score, total text */  \
    X(MSG_NO_SCORE_YET,        87, "NOSCORE",   QZ_MESSAGE(""))                                   \
    X(MSG_BEST_EMPTY,         105, "NOBEST",    QZ_MESSAGE(""))                                   \
    /* In-room commands and answer judging */                                                    \
    X(MSG_LEFT_ROOM,           68, "LEFTROOM",  QZ_MESSAGE("s"))    /* user-ID */                 \
    X(MSG_RIGHT_ANSWER,        70, "RIGHT",     QZ_MESSAGE("ss"))   /* user-ID, answer */         \
    X(MSG_POINTS_WON,          71, "YOURPTS",   QZ_MESSAGE("d"))    /* points */                  \
    X(MSG_ROOM_TALK,           72, "TALK",      QZ_MESSAGE("ss"))   /* user-ID, line */           \
    X(MSG_TALK_SENT,           73, "TALKSENT",  QZ_MESSAGE(""))                                   \
    X(MSG_GAME_USAGE,          75, "GAMEUSE",   QZ_MESSAGE(""))     /* "game" without a room */   \
    X(MSG_DISPLAY_QUESTION,    79, "DISPLAY",   QZ_MESSAGE("dss"))  /* number, question, mask */  \
    X(MSG_CHEAT_ANSWER,        88, "CHEAT",     QZ_MESSAGE("s"))    /* answer */                  \
    X(MSG_CHEAT_REFUSED,       89, "NOCHEAT",   QZ_MESSAGE("d"))    /* room */                    \
    X(MSG_ROOM_INFO,           90, "ROOMINFO",  QZ_MESSAGE("ds"))   /* room, description */       \
    X(MSG_NO_OPEN_QUESTION,    91, "NOQUEST",   QZ_MESSAGE(""))                                   \
    X(MSG_FORCED_ANSWER,       92, "FORCED",    QZ_MESSAGE("ss"))   /* question, answer */        \
    X(MSG_FORCE_REFUSED,       93, "NOFORCE",   QZ_MESSAGE(""))                                   \
    X(MSG_FORCE_DONE,          94, "FORCEOK",   QZ_MESSAGE(""))                                   \
    X(MSG_YELL,               115, "YELL",      QZ_MESSAGE("ss"))   /* user-ID, line */           \
    X(MSG_YELL_USAGE,         116, "YELLUSE",   QZ_MESSAGE(""))                                   \
    /* Sysop menu and question editor */                                                         \
    X(MSG_SYSOP_PROMPT,        53, "SYSPRMT",   QZ_MESSAGE(""))                                   \
    X(MSG_DISABLE_PROMPT,      54, "DISPRMT",   QZ_MESSAGE("d"))    /* highest room number */     \
    X(MSG_ENABLE_PROMPT,       55, "ENAPRMT",   QZ_MESSAGE("d"))    /* highest room number */     \
    X(MSG_ADD_ROOM_PROMPT,     56, "ADDPRMT",   QZ_MESSAGE("d"))    /* highest room number */     \
    X(MSG_EDIT_ROOM_PROMPT,    57, "MODPRMT",   QZ_MESSAGE("d"))    /* highest room number */     \
    X(MSG_EDIT_NUMBER_PROMPT,  58, "QNUMPRMT",  QZ_MESSAGE("d"))    /* highest question number */ \
    X(MSG_ALREADY_DISABLED,    59, "ISDISAB",   QZ_MESSAGE(""))                                   \
    X(MSG_ALREADY_ENABLED,     60, "ISENAB",    QZ_MESSAGE(""))                                   \
    X(MSG_ROOM_DISABLED,       61, "DISABLED",  QZ_MESSAGE("s"))    /* room name */               \
    X(MSG_ROOM_ENABLED,        62, "ENABLED",   QZ_MESSAGE("s"))    /* room name */               \
    X(MSG_ROOM_OUT_OF_RANGE,   63, "BADROOM",   QZ_MESSAGE(""))                                   \
    X(MSG_NEW_QUESTION_PROMPT, 95, "NEWQPRMT",  QZ_MESSAGE(""))                                   \
    X(MSG_NEW_ANSWER_PROMPT,   96, "NEWAPRMT",  QZ_MESSAGE(""))                                   \
    X(MSG_ANSWER_TOO_LONG,     97, "LONGANS",   QZ_MESSAGE(""))                                   \
    X(MSG_QUESTION_TOO_LONG,   98, "LONGQST",   QZ_MESSAGE(""))                                   \
    X(MSG_QUESTION_STORED,     99, "STORED",    QZ_MESSAGE(""))                                   \
    X(MSG_EDIT_QUESTION_PROMPT, 100, "MODQPRMT", QZ_MESSAGE("ds"))  /* number, question */        \
    X(MSG_EDIT_ANSWER_PROMPT,  101, "MODAPRMT",  QZ_MESSAGE("ds"))  /* number, answer */          \
    X(MSG_QUESTION_REWRITTEN, 102, "REWRITE",   QZ_MESSAGE(""))                                   \
    X(MSG_QUESTION_NOT_FOUND, 103, "NOQNUM",    QZ_MESSAGE(""))                                   \
    X(MSG_QUESTION_NUMBER_OUT_OF_RANGE, 104, "QNUMRANGE", QZ_MESSAGE(""))
// clang-format on

// The shapes of the lines above, as the fields kind, min, max and arguments of an EntrySpec.
#define QZ_TEXT EntryKind::Text, 0, 0, ""
#define QZ_YES_NO EntryKind::YesNo, 0, 0, ""
#define QZ_NUMBER(min, max) EntryKind::Number, min, max, ""
#define QZ_MESSAGE(arguments) EntryKind::Message, 0, 0, arguments

// The constants: OPT_TICK_SECONDS = 5, MSG_HINT = 81, ...
#define QZ_ENTRY_CONSTANT(constant, number, ...) inline constexpr int16_t constant = number;
QZMOOT_MESSAGE_FILE(QZ_ENTRY_CONSTANT)
#undef QZ_ENTRY_CONSTANT

namespace messagetable {

constexpr const char* fallbackOf() {
    return nullptr;
}
constexpr const char* fallbackOf(const char* fallback) {
    return fallback;
}

}  // namespace messagetable

// The whole table, in the order of the lines.
#define QZ_ENTRY_SPEC(constant, number, name, shape, ...) \
    EntrySpec{number, name, shape, messagetable::fallbackOf(__VA_ARGS__)},
inline constexpr EntrySpec QZMOOT_ENTRIES[] = {QZMOOT_MESSAGE_FILE(QZ_ENTRY_SPEC)};
#undef QZ_ENTRY_SPEC

inline constexpr int QZMOOT_ENTRY_COUNT = static_cast<int>(std::size(QZMOOT_ENTRIES));

// The options of one room: name, description and key, three numbers apart from room to room.
inline constexpr int16_t OPTIONS_PER_ROOM = OPT_ROOM_NAME_1 - OPT_ROOM_NAME_0;

// The line of an entry number; null when the table has none.
constexpr const EntrySpec* findEntrySpec(int16_t number) {
    for (const EntrySpec& spec : QZMOOT_ENTRIES)
        if (spec.number == number) return &spec;
    return nullptr;
}

namespace messagetable {

consteval bool numbersAreUnique() {
    for (int i = 0; i < QZMOOT_ENTRY_COUNT; ++i)
        for (int j = i + 1; j < QZMOOT_ENTRY_COUNT; ++j)
            if (QZMOOT_ENTRIES[i].number == QZMOOT_ENTRIES[j].number) return false;
    return true;
}

consteval bool isTextOption(int number) {
    for (const EntrySpec& spec : QZMOOT_ENTRIES)
        if (spec.number == number) return spec.kind == EntryKind::Text;
    return false;
}

// Each room's three options lie OPTIONS_PER_ROOM apart, as loadGameTable reads them.
consteval bool roomOptionsAreEvenlySpaced() {
    const int firsts[] = {OPT_ROOM_NAME_0, OPT_ROOM_DESCRIPTION_0, OPT_ROOM_KEY_0};
    const int lasts[] = {OPT_ROOM_NAME_9, OPT_ROOM_DESCRIPTION_9, OPT_ROOM_KEY_9};
    for (int i = 0; i < 3; ++i) {
        if (firsts[i] != OPT_ROOM_NAME_0 + i) return false;
        if (lasts[i] != firsts[i] + 9 * OPTIONS_PER_ROOM) return false;
        for (int room = 0; room < 10; ++room)
            if (!isTextOption(firsts[i] + room * OPTIONS_PER_ROOM)) return false;
    }
    return true;
}

}  // namespace messagetable

static_assert(messagetable::numbersAreUnique(), "two lines of QZMOOT_MESSAGE_FILE share a number");
static_assert(messagetable::roomOptionsAreEvenlySpaced());
static_assert(OPTIONS_PER_ROOM == 3);
