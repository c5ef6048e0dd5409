// The question cycle: on every run each enabled room with a question file either gets its next
// hint, has its answer given away, or, while anybody plays in the module, gets a new question.
// An enabled room whose file holds no question is reported once on the console and disabled.
#include "module/QuestionCycle.h"

#include "module/Broadcast.h"
#include "module/Messages.h"
#include "module/ModuleState.h"
#include "module/QuestionDraw.h"
#include "module/QuestionHealth.h"
#include "module/TextFields.h"

namespace {

int16_t countPlayers() {
    int16_t count = 0;
    for (otherChannel = 0, otherUser = userTable; otherChannel < channelCount;
         ++otherChannel, ++otherUser) {
        if (cursorIsPlayer()) ++count;
    }
    return count;
}

char answerCharAt(const GameSlot& slot, int16_t position, int16_t length) {
    return position < length ? slot.answer[position] : '\0';
}

// Shows one more letter of the open answer, or gives it away once maxHints hints are out.
void hintStep(int16_t g) {
    GameSlot& slot = gameSlots[g];
    if (slot.hintsShown >= maxHints) {
        formatMessage(MSG_ANSWER_GIVEN_AWAY, slot.questionNumber, slot.question, slot.answer);
        slot.questionActive = 0;
        reportQuestionEnd(g, QUESTION_GIVEN_AWAY, nullptr, 0);
        sendToGame(g);
        return;
    }
    const int16_t length = textLength(slot.answer);
    if (!isMaskedByStar(answerCharAt(slot, slot.revealPos, length))) ++slot.revealPos;
    if (slot.revealPos < length) slot.hintMask[slot.revealPos] = slot.answer[slot.revealPos];
    ++slot.hintsShown;
    ++slot.revealPos;
    formatMessage(MSG_HINT, slot.questionNumber, slot.hintsShown, slot.question, slot.hintMask);
    sendToGame(g);
}

void buildHintMask(GameSlot& slot) {
    int16_t i = 0;
    for (; slot.answer[i] != '\0'; ++i)
        slot.hintMask[i] = isMaskedByStar(slot.answer[i]) ? '*' : ' ';
    slot.hintMask[i] = '\0';
}

// A room that has to put a question but whose file holds none is taken out of play, so that
// one empty file does not stop the board.
void disableEmptyRoom(int16_t g) {
    consoleStatus(formatScratch("QUIZMOOT: No questions in database for game #%d", g),
                  "The room is disabled; add questions and enable it from the sysop menu.");
    gameSlots[g].enabled = 0;
}

// Puts a new question to room g, whose question file is current.
void putQuestion(int16_t g) {
    GameSlot& slot = gameSlots[g];
    if (!keyed::obtain(&questionBuffer, nullptr, QUESTION_KEY_NUMBER, GET_LAST) ||
        questionBuffer.number < 1) {
        disableEmptyRoom(g);
        return;
    }
    slot.hintsShown = 0;
    slot.revealPos = 0;
    slot.questionActive = 1;
    Le16 pick;
    pick = drawQuestionNumber(g, questionBuffer.number);
    // When the drawn number is missing (a file changed outside the system), the buffer keeps
    // the record that Get Last read, and the room gets that one.
    keyed::obtain(&questionBuffer, &pick, QUESTION_KEY_NUMBER, GET_EQUAL);
    copyField(slot.question, questionBuffer.question);
    copyField(slot.answer, questionBuffer.answer);
    slot.questionNumber = questionBuffer.number;
    slot.putTime = currentTime();
    buildHintMask(slot);
    formatMessage(MSG_NEW_QUESTION, slot.questionNumber, slot.question, slot.hintMask);
    sendToGame(g);
}

}  // namespace

int16_t isMaskedByStar(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 33 && byte <= 126;
}

int16_t pickQuestionNumber(int16_t count) {
    return static_cast<int16_t>(randomNumber() % count + 1);
}

void questionTick() {
    selectMessages(messageBlock);
    const int16_t players = countPlayers();
    for (int16_t g = 0; g < ROOM_COUNT; ++g) {
        GameSlot& slot = gameSlots[g];
        if (slot.file == nullptr || !slot.enabled) continue;
        keyed::select(slot.file);
        if (slot.questionActive == 1) hintStep(g);
        if (players > 0 && slot.questionActive == 0) putQuestion(g);
        keyed::restore();
    }
    scheduleRoutine(tickSeconds, questionTick);
    restoreMessages();
}
