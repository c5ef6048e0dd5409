// Broadcast and presence: every pass over the channels uses the host's channel cursor
// (otherChannel, otherUser and, for who-is-here, otherAccount) as its loop variable.
#include "module/Broadcast.h"

#include "module/Messages.h"
#include "module/ModuleState.h"

namespace {

void startCursor() {
    otherChannel = 0;
    otherUser = userTable;
}

void advanceCursor() {
    ++otherChannel;
    ++otherUser;
}

int16_t cursorIsPlayerOf(int16_t g) {
    return cursorIsPlayer() && channelEntries[otherChannel].game == g;
}

// Appends one other player's user-ID in the shape that the number still to come asks for.
void appendListPiece(int16_t remaining) {
    if (remaining == 1)
        formatMessage(MSG_LAST_OTHER_HERE, otherAccount->userId);
    else if (remaining == 2)
        formatText("%s ", otherAccount->userId);
    else
        formatText("%s, ", otherAccount->userId);
}

// The listing pass of who-is-here: every other player of g, in channel order. With
// `remaining` 0 the single other player gets message 108; otherwise the pieces count down.
void listOthers(int16_t g, int16_t remaining) {
    startCursor();
    for (; otherChannel < channelCount; advanceCursor(), ++otherAccount) {
        if (otherChannel == currentChannel || !cursorIsPlayerOf(g)) continue;
        if (remaining == 0) {
            formatMessage(MSG_ONE_OTHER_HERE, otherAccount->userId);
        } else {
            appendListPiece(remaining);
            --remaining;
        }
    }
}

}  // namespace

int16_t cursorIsPlayer() {
    return otherUser->moduleInEffect == moduleNumber && otherUser->subState == SUB_IN_GAME;
}

void sendToGame(int16_t g) {
    for (startCursor(); otherChannel < channelCount; advanceCursor()) {
        if (otherChannel != currentChannel && cursorIsPlayerOf(g)) sendOutput(otherChannel);
    }
    clearOutput();
}

void sendToPlayers() {
    for (startCursor(); otherChannel < channelCount; advanceCursor()) {
        if (otherChannel != currentChannel && cursorIsPlayer()) sendOutput(otherChannel);
    }
    clearOutput();
}

void showWhoIsHere() {
    const int16_t g = currentEntry->game;
    otherAccount = accountOfChannel(0);
    int16_t count = 0;
    for (startCursor(); otherChannel < channelCount; advanceCursor()) {
        if (cursorIsPlayerOf(g)) ++count;
    }
    if (count == 1)
        formatText("You are the only one here right now!\r");
    else if (count == 2)
        listOthers(g, 0);
    else if (count > 2)
        listOthers(g, static_cast<int16_t>(count - 1));
}

void scanPlayers() {
    formatMessage(MSG_SCAN_HEAD);
    for (startCursor(); otherChannel < channelCount; advanceCursor()) {
        if (!cursorIsPlayer()) continue;
        const ChannelEntry& entry = channelEntries[otherChannel];
        const char* roomName =
            (entry.game >= 0 && entry.game < ROOM_COUNT) ? gameSlots[entry.game].name : "";
        formatMessage(MSG_SCAN_LINE, entry.userId, entry.game, roomName);
    }
    formatMessage(MSG_SCAN_FOOT);
}

int16_t playersInRoom(int16_t g) {
    int16_t count = 0;
    for (startCursor(); otherChannel < channelCount; advanceCursor())
        if (cursorIsPlayerOf(g)) ++count;
    return count;
}
