// The numbers of the messages in QZMOOT.MCV that the game module formats, and the numbers of
// its options, so that no routine carries a bare number.
#pragma once

#include <cstdint>

// Options.
inline constexpr int16_t OPT_SYSOP_KEY = 2;       // text: the key of the sysop
inline constexpr int16_t OPT_TICK_SECONDS = 5;    // seconds between question ticks
inline constexpr int16_t OPT_MAX_HINTS = 6;       // hints before the answer is given away
inline constexpr int16_t OPT_POINTS_TIER_0 = 7;   // points after 0 hints; 8, 9, 10 follow
inline constexpr int16_t OPT_FORCE_ALLOWED = 11;  // yes/no: "force" gives the answer away
inline constexpr int16_t OPT_GAME_NAME_0 = 13;    // name of room g is option 13 + 3g
inline constexpr int16_t OPT_LOGON_NOTICE = 43;   // yes/no: announce the module at logon

// Lifecycle.
inline constexpr int16_t MSG_LOGON_NOTICE = 45;
inline constexpr int16_t MSG_HUNG_UP = 107;

// Main menu and game entry.
inline constexpr int16_t MSG_INSTRUCTIONS = 46;
inline constexpr int16_t MSG_MENU_RETURN = 47;
inline constexpr int16_t MSG_MENU_HEAD = 48;
inline constexpr int16_t MSG_GAME_LINE = 49;
inline constexpr int16_t MSG_GAME_LINE_UNAVAILABLE = 50;
inline constexpr int16_t MSG_MENU_SYSOP_LINE = 51;
inline constexpr int16_t MSG_MENU_PROMPT = 52;
inline constexpr int16_t MSG_NO_SUCH_GAME = 64;
inline constexpr int16_t MSG_GAME_KEY_MISSING = 65;
inline constexpr int16_t MSG_NOT_SYSOP = 66;
inline constexpr int16_t MSG_ALREADY_IN_GAME = 67;
inline constexpr int16_t MSG_JOINED_ROOM = 74;
inline constexpr int16_t MSG_ENTERED_ROOM = 76;
inline constexpr int16_t MSG_LEFT_MODULE = 77;
inline constexpr int16_t MSG_GOODBYE = 78;
inline constexpr int16_t MSG_ABOUT = 106;

// Broadcast and presence.
inline constexpr int16_t MSG_ONE_OTHER_HERE = 108;
inline constexpr int16_t MSG_LAST_OTHER_HERE = 109;
inline constexpr int16_t MSG_SCAN_HEAD = 112;
inline constexpr int16_t MSG_SCAN_LINE = 113;
inline constexpr int16_t MSG_SCAN_FOOT = 114;

// Question cycle.
inline constexpr int16_t MSG_ANSWER_GIVEN_AWAY = 80;
inline constexpr int16_t MSG_HINT = 81;
inline constexpr int16_t MSG_NEW_QUESTION = 82;

// Scoring and standings.
inline constexpr int16_t MSG_BEST_HEAD = 83;
inline constexpr int16_t MSG_BEST_LINE = 84;
inline constexpr int16_t MSG_BEST_FOOT = 85;
inline constexpr int16_t MSG_OWN_SCORE = 86;
inline constexpr int16_t MSG_NO_SCORE_YET = 87;
inline constexpr int16_t MSG_BEST_EMPTY = 105;

// In-game commands and answer judging.
inline constexpr int16_t MSG_LEFT_ROOM = 68;
inline constexpr int16_t MSG_RIGHT_ANSWER = 70;
inline constexpr int16_t MSG_POINTS_WON = 71;
inline constexpr int16_t MSG_ROOM_TALK = 72;
inline constexpr int16_t MSG_TALK_SENT = 73;
inline constexpr int16_t MSG_GAME_USAGE = 75;
inline constexpr int16_t MSG_DISPLAY_QUESTION = 79;
inline constexpr int16_t MSG_CHEAT_ANSWER = 88;
inline constexpr int16_t MSG_CHEAT_REFUSED = 89;
inline constexpr int16_t MSG_ROOM_INFO = 90;
inline constexpr int16_t MSG_NO_OPEN_QUESTION = 91;
inline constexpr int16_t MSG_FORCED_ANSWER = 92;
inline constexpr int16_t MSG_FORCE_REFUSED = 93;
inline constexpr int16_t MSG_FORCE_DONE = 94;
inline constexpr int16_t MSG_YELL = 115;
inline constexpr int16_t MSG_YELL_USAGE = 116;
