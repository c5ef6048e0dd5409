// Outcome reports of the rooms' questions through the host's question-health service.
#include "module/QuestionHealth.h"

#include "module/Broadcast.h"
#include "module/ModuleState.h"

// Takes number, put time and hints from the room's slot, so it must run before the next question
// overwrites them. It doesn't test questionActive: judgeAnswer has already cleared it when it
// calls.
void reportQuestionEnd(int16_t g, int16_t ending, const char* solver, int16_t points) {
    const GameSlot& slot = gameSlots[g];
    QuestionOutcome outcome;
    // Zeroing first leaves solver an empty text when no solver is given.
    fillBytes(&outcome, 0, sizeof outcome);
    outcome.room = g;
    outcome.number = slot.questionNumber;
    outcome.putTime = slot.putTime;
    outcome.hintsShown = slot.hintsShown;
    outcome.ending = ending;
    outcome.points = points;
    outcome.players = playersInRoom(g);
    if (solver != nullptr) copyTextBounded(outcome.solver, solver, sizeof outcome.solver);
    reportQuestionOutcome(&outcome);
}

void reportOpenQuestions() {
    for (int16_t g = 0; g < ROOM_COUNT; ++g)
        if (gameSlots[g].questionActive == 1) reportQuestionEnd(g, QUESTION_LEFT_OPEN, nullptr, 0);
}
