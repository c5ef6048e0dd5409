// The module's lifecycle: initialise in its fourteen steps (the opened message file checked
// against the module's message table at once), the game table, the logon, hang-up
// and shutdown routines, and the one exported symbol through which the host enters the module.
#include "module/Lifecycle.h"

#include "module/Broadcast.h"
#include "module/Messages.h"
#include "module/ModuleState.h"
#include "module/PublicStatus.h"
#include "module/QuestionCycle.h"
#include "module/QuestionDraw.h"
#include "module/QuestionHealth.h"
#include "module/RoomSettings.h"
#include "rules/FreshDraw.h"

namespace {

void registerTheModule() {
    fillBytes(&moduleRecord, 0, sizeof moduleRecord);
    copyTextBounded(moduleRecord.description, moduleNameFromMdf(MODULE_DESCRIPTION_FILE_NAME),
                    sizeof moduleRecord.description);
    moduleRecord.logon = logonRoutine;
    moduleRecord.input = inputRoutine;
    moduleRecord.status = defaultStatusRoutine;
    moduleRecord.hangup = hangupRoutine;
    moduleRecord.shutdown = shutdownRoutine;
    moduleNumber = registerModule(&moduleRecord);
    registerPublicStatus(moduleNumber, publicStatusRoutine);
}

// numericOption with the bounds that the message table gives the option.
int16_t boundedOption(int16_t number) {
    const EntrySpec* spec = findEntrySpec(number);
    return numericOption(number, spec->min, spec->max);
}

void readOptions() {
    tickSeconds = boundedOption(OPT_TICK_SECONDS);
    maxHints = boundedOption(OPT_MAX_HINTS);
    const int16_t tierOptions[4] = {OPT_POINTS_TIER_0, OPT_POINTS_TIER_1, OPT_POINTS_TIER_2,
                                    OPT_POINTS_TIER_3};
    for (int16_t i = 0; i < 4; ++i) pointsTier[i] = boundedOption(tierOptions[i]);
    forceAllowed = yesNoOption(OPT_FORCE_ALLOWED);
    readRoomSettings();
}

void openFiles() {
    for (int16_t g = 0; g < ROOM_COUNT; ++g) {
        GameSlot& slot = gameSlots[g];
        copyText(slot.fileName, questionFileName(g));
        slot.file = keyed::open(slot.fileName, QUESTION_RECORD_LENGTH);
    }
    // Without its player file the module could keep no score: a missing one stops start-up
    // with its name rather than failing at the first right answer.
    playerFile = keyed::open(PLAYER_FILE_NAME, PLAYER_RECORD_LENGTH);
    if (playerFile == nullptr)
        fatalError("QUIZMOOT: The player file %s cannot be opened", PLAYER_FILE_NAME);
}

void allocateChannelEntries() {
    channelEntries = static_cast<ChannelEntry*>(
        allocZeroed(sizeof(ChannelEntry) * static_cast<std::size_t>(channelCount)));
    if (channelEntries == nullptr)
        fatalError("QUIZMOOT: Cannot allocate the records of %d channels", channelCount);
    for (int16_t c = 0; c < channelCount; ++c) channelEntries[c].game = NO_GAME;
}

// Puts the globals back to their load-time values, so that a host that starts the module
// again in the same process begins from the same state.
void resetModuleState() {
    gameCount = 0;
    fillBytes(gameSlots, 0, sizeof gameSlots);
    fillBytes(&questionBuffer, 0, sizeof questionBuffer);
    playerFile = nullptr;
    channelEntries = nullptr;
    currentEntry = nullptr;
    drawMode = DRAW_RANDOM;
}

}  // namespace

void initialise() {
    resetModuleState();
    registerTheModule();
    messageBlock = openMessageFile(MESSAGE_FILE_NAME);
    checkMessages(QZMOOT_ENTRIES, QZMOOT_ENTRY_COUNT);
    readOptions();
    openFiles();
    allocateChannelEntries();
    seedRandom(static_cast<uint16_t>(currentTime() & 0xFFFF));
    loadGameTable();
    loadDrawHistories();
    questionTick();
    consoleStatus(formatScratch("Quizmoot%s Active", ""),
                  "Quizmoot quiz module - ten rooms of questions for this board.");
}

void loadGameTable() {
    selectMessages(messageBlock);
    for (int16_t g = 0; g < ROOM_COUNT; ++g) {
        GameSlot& slot = gameSlots[g];
        const auto step = static_cast<int16_t>(OPTIONS_PER_ROOM * g);
        const char* name = stringOption(static_cast<int16_t>(OPT_ROOM_NAME_0 + step));
        if (name[0] != '\0') {
            copyTextBounded(slot.name, name, sizeof slot.name);
            copyTextBounded(slot.description,
                            stringOption(static_cast<int16_t>(OPT_ROOM_DESCRIPTION_0 + step)),
                            sizeof slot.description);
            copyTextBounded(slot.keyName, stringOption(static_cast<int16_t>(OPT_ROOM_KEY_0 + step)),
                            sizeof slot.keyName);
            slot.enabled = 1;
            ++gameCount;
        } else {
            slot.enabled = 0;
        }
    }
    restoreMessages();
}

int16_t logonRoutine() {
    selectMessages(messageBlock);
    if (yesNoOption(OPT_LOGON_NOTICE)) {
        formatMessage(MSG_LOGON_NOTICE);
        sendOutput(currentChannel);
        clearOutput();
    }
    restoreMessages();
    return 0;
}

void hangupRoutine() {
    if (userTable[currentChannel].moduleInEffect != moduleNumber) return;
    selectMessages(messageBlock);
    formatMessage(MSG_HUNG_UP, currentAccount->userId);
    sendToPlayers();
    restoreMessages();
}

void shutdownRoutine() {
    reportOpenQuestions();
    for (GameSlot& slot : gameSlots) {
        keyed::close(slot.file);
        slot.file = nullptr;
    }
    keyed::close(playerFile);
    playerFile = nullptr;
    closeMessageFile(messageBlock);
}

extern "C" __attribute__((visibility("default"))) void _INIT__QZMOOTMOD() {
    initialise();
}
