// In-game commands and answer judging: the first word of a player's line is looked up in the
// table of command words, in order; a line that names no command is an answer or room talk.
#include "module/RoomCommands.h"

#include "module/Broadcast.h"
#include "module/MainMenu.h"
#include "module/Messages.h"
#include "module/ModuleState.h"
#include "module/QuestionHealth.h"
#include "module/Scoring.h"
#include "rules/AnswerMatch.h"
#include "rules/RoomWords.h"

namespace {

constexpr int TIER_COUNT = 4;

// Said instead of message 71 when the player file refused the award (the host logs why).
constexpr char POINTS_NOT_STORED_TEXT[] =
    "\x1b[1;31m*** Right - but the board could not store your points just now.\x1b[0m\r";

GameSlot& currentRoom() {
    return gameSlots[currentEntry->game];
}

void roomWhoIsHere() {
    showWhoIsHere();
    formatMessage(MSG_ROOM_INFO, currentEntry->game, currentRoom().description);
}

void roomExit() {
    const int16_t g = currentEntry->game;
    formatMessage(MSG_LEFT_ROOM, currentEntry->userId);
    sendToGame(g);
    currentEntry->game = NO_GAME;
    setChannelMark(currentChannel, 0);
    showMainMenu();
}

void roomCheat() {
    if (hasKeyOption(OPT_SYSOP_KEY))
        formatMessage(MSG_CHEAT_ANSWER, currentRoom().answer);
    else
        formatMessage(MSG_CHEAT_REFUSED, currentEntry->game);
}

void roomDisplay() {
    const GameSlot& slot = currentRoom();
    if (slot.questionActive == 1)
        formatMessage(MSG_DISPLAY_QUESTION, slot.questionNumber, slot.question, slot.hintMask);
    else
        formatMessage(MSG_NO_OPEN_QUESTION);
}

void roomYell() {
    if (inputWordCount > 1) {
        rejoinInput();
        formatMessage(MSG_YELL, currentEntry->userId, inputWords[0]);
        sendToPlayers();
    } else {
        formatMessage(MSG_YELL_USAGE);
    }
}

void roomScore() {
    showOwnScore(*currentEntry);
}

void roomGame() {
    if (inputWordCount != 2) {
        formatMessage(MSG_GAME_USAGE);
        return;
    }
    const int16_t n = textToInt(inputWords[1]);
    if (checkGameAccess(n)) joinGame(n);
}

struct RoomCommand {
    const char* word;
    const char* alias;  // a second word for the same command, or null
    void (*run)();
};

// In the order in which the first word is compared with them.
constexpr RoomCommand ROOM_COMMANDS[] = {
    {"exit", "x", roomExit},           {"scan", nullptr, scanPlayers},
    {"help", "?", showInstructions},   {"cheat", nullptr, roomCheat},
    {"display", nullptr, roomDisplay}, {"force", nullptr, forceAnswer},
    {"yell", nullptr, roomYell},       {"score", nullptr, roomScore},
    {"best", nullptr, showBestList},   {"game", nullptr, roomGame},
    {"list", nullptr, listGames},
};

constexpr bool tableUsesRoomWords() {
    for (const RoomCommand& command : ROOM_COMMANDS) {
        if (!isRoomCommandWord(command.word)) return false;
        if (command.alias != nullptr && !isRoomCommandWord(command.alias)) return false;
    }
    return true;
}
static_assert(tableUsesRoomWords(), "every room command word is listed in ROOM_COMMAND_WORDS");

const RoomCommand* findCommand(const char* word) {
    for (const RoomCommand& command : ROOM_COMMANDS) {
        if (sameText(word, command.word) ||
            (command.alias != nullptr && sameText(word, command.alias)))
            return &command;
    }
    return nullptr;
}

int16_t pointsForHints(int16_t hintsShown) {
    return (hintsShown >= 0 && hintsShown < TIER_COUNT - 1) ? pointsTier[hintsShown]
                                                            : pointsTier[TIER_COUNT - 1];
}

// 1 when the line is, under the lenient rule, one of the other answers that the question's
// pack accepted (kept by the host beside the question file).
int16_t isAlternateAnswer(const GameSlot& slot, const char* line) {
    for (int16_t index = 0;; ++index) {
        const char* alternate = questionAlternate(currentEntry->game, slot.questionNumber,
                                                  slot.question, slot.answer, index);
        if (alternate == nullptr) return 0;
        if (lenientAnswerMatch(line, alternate)) return 1;
    }
}

// 1 when the line is the answer under the room's rule: the whole line equal to it (the
// default), or equal after the lenient rule's folding and forgiven typos, to it or to one of
// the question's other accepted answers.
int16_t isRightAnswer(const GameSlot& slot, const char* line) {
    if (slot.answerRule == ANSWER_RULE_LENIENT)
        return lenientAnswerMatch(line, slot.answer) || isAlternateAnswer(slot, line);
    return sameText(line, slot.answer);
}

// 1 when the whole line (already rejoined) was the first right answer to the open question.
int16_t judgeAnswer() {
    GameSlot& slot = currentRoom();
    if (slot.questionActive != 1 || !isRightAnswer(slot, inputWords[0])) return 0;
    slot.questionActive = 0;
    const int16_t points = pointsForHints(slot.hintsShown);
    const int16_t stored = awardPoints(*currentEntry, points);
    reportQuestionEnd(currentEntry->game, QUESTION_SOLVED, currentEntry->userId,
                      stored ? points : static_cast<int16_t>(0));
    formatMessage(MSG_RIGHT_ANSWER, currentEntry->userId, slot.answer);
    sendToGame(currentEntry->game);
    if (stored)
        formatMessage(MSG_POINTS_WON, points);
    else
        formatText(POINTS_NOT_STORED_TEXT);
    return 1;
}

void answerOrTalk() {
    rejoinInput();
    if (judgeAnswer()) return;
    formatMessage(MSG_ROOM_TALK, currentEntry->userId, inputWords[0]);
    sendToGame(currentEntry->game);
    formatMessage(MSG_TALK_SENT);
}

}  // namespace

void forceAnswer() {
    if (!forceAllowed) {
        formatMessage(MSG_FORCE_REFUSED);
        return;
    }
    GameSlot& slot = currentRoom();
    formatMessage(MSG_FORCED_ANSWER, slot.question, slot.answer);
    sendToGame(currentEntry->game);
    // The player who gave up learns the answer too, which matters most to a player alone.
    formatMessage(MSG_FORCED_ANSWER, slot.question, slot.answer);
    formatMessage(MSG_FORCE_DONE);
    if (slot.questionActive == 1)
        reportQuestionEnd(currentEntry->game, QUESTION_FORCED, nullptr, 0);
    slot.questionActive = 0;
}

void handleInGame() {
    if (currentEntry->game < 0 || currentEntry->game >= ROOM_COUNT) return;
    if (inputWordCount == 0) {
        roomWhoIsHere();
        return;
    }
    if (const RoomCommand* command = findCommand(inputWords[0])) {
        command->run();
        return;
    }
    answerOrTalk();
}
