// The draw of a room's next question and the per-room history the fresh draw keeps.
#include "module/QuestionDraw.h"

#include "module/ModuleState.h"
#include "module/QuestionCycle.h"
#include "rules/FreshDraw.h"

namespace {

// One history per room, indexed by room number; recentScratch is shared, since each room's numbers
// are replayed before the next room's are read.
DrawHistory drawHistories[ROOM_COUNT];
int16_t recentScratch[DRAW_HISTORY_LIMIT];

}  // namespace

void loadDrawHistories() {
    for (int16_t g = 0; g < ROOM_COUNT; ++g) {
        forgetDraws(&drawHistories[g]);
        if (drawMode != DRAW_FRESH || gameSlots[g].file == nullptr) continue;
        const int16_t count = recentQuestionNumbers(g, recentScratch, DRAW_HISTORY_LIMIT);
        // Replays the list backwards, so that recentScratch[0] is remembered last; a count of 0
        // leaves the history empty.
        for (int16_t i = count; i-- > 0;) rememberDraw(&drawHistories[g], recentScratch[i]);
    }
}

int16_t drawQuestionNumber(int16_t g, int16_t count) {
    if (drawMode != DRAW_FRESH) return pickQuestionNumber(count);
    const int16_t pick = pickFreshQuestion(&drawHistories[g], count, randomNumber);
    rememberDraw(&drawHistories[g], pick);
    return pick;
}
