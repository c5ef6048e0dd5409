// The game's facts for the board's public page, read when the board asks: the place of every
// caller in the game, each configured room and the best list. Never an answer or a key.
#include "module/PublicStatus.h"

#include "module/MainMenu.h"
#include "module/ModuleState.h"
#include "module/Scoring.h"
#include "module/TextFields.h"

namespace {

// Where a caller of the game is, by sub-state: in a room, at the game's menu, or at the sysop
// menu and its dialogues (every other sub-state).
const char* placeOf(const UserRecord& user, const ChannelEntry& entry) {
    if (user.subState == SUB_IN_GAME && entry.game >= 0 && entry.game < ROOM_COUNT)
        return formatScratch("room %d", entry.game);
    if (user.subState == SUB_MAIN_MENU || user.subState == SUB_ENTRY) return "game menu";
    return "sysop menu";
}

void reportPlaces() {
    for (int16_t c = 0; c < channelCount; ++c) {
        const UserRecord& user = userTable[c];
        if (user.online && user.moduleInEffect == moduleNumber)
            reportCallerPlace(c, placeOf(user, channelEntries[c]));
    }
}

void reportRooms() {
    for (int16_t g = 0; g < gameCount; ++g) {
        GameSlot& slot = gameSlots[g];
        reportRoom(g, slot.name, questionCount(slot), slot.enabled);
    }
    keyed::restore();
}

void reportBestPlayer(const PlayerRecord& record, int) {
    char userId[sizeof record.userId];
    copyField(userId, record.userId);
    reportBest(userId, record.total);
}

}  // namespace

void publicStatusRoutine() {
    reportPlaces();
    reportRooms();
    walkBestList(reportBestPlayer);
}
