// Definitions of the game module's globals declared in ModuleState.h. Every one starts at zero;
// initialise fills them from the options and the files.
#include "module/ModuleState.h"

int16_t gameCount = 0;
GameSlot gameSlots[ROOM_COUNT] = {};
ModuleRecord moduleRecord = {};
int16_t moduleNumber = 0;
MessageBlock messageBlock = nullptr;
int16_t tickSeconds = 0;
int16_t maxHints = 0;
int16_t pointsTier[4] = {};
int16_t forceAllowed = 0;
keyed::KeyedFile playerFile = nullptr;
QuestionRecord questionBuffer = {};
ChannelEntry* channelEntries = nullptr;
ChannelEntry* currentEntry = nullptr;
int16_t drawMode = 0;
