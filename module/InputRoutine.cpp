// The input routine's frame: makes the module's messages current, finds the served channel's
// entry, dispatches on the caller's sub-state through a table, and sends the reply.
#include "module/Lifecycle.h"
#include "module/MainMenu.h"
#include "module/ModuleState.h"
#include "module/RoomCommands.h"
#include "module/SysopEditor.h"

namespace {

// A handler that never lets the caller leave the module.
template <void (*Handler)()>
int16_t staysInModule() {
    Handler();
    return 1;
}

struct SubStateHandler {
    int16_t subState;
    int16_t (*handle)();  // 1: take the end step; 0: the caller left, output already sent
};

constexpr SubStateHandler SUB_STATE_HANDLERS[] = {
    {SUB_ENTRY, staysInModule<handleEntry>},
    {SUB_MAIN_MENU, handleMainMenu},
    {SUB_SYSOP_MENU, staysInModule<handleSysopMenu>},
    {SUB_DISABLE_GAME, staysInModule<handleDisableGame>},
    {SUB_ENABLE_GAME, staysInModule<handleEnableGame>},
    {SUB_ADD_PICK_GAME, staysInModule<handleAddPickGame>},
    {SUB_EDIT_PICK_GAME, staysInModule<handleEditPickGame>},
    {SUB_EDIT_PICK_QUESTION, staysInModule<handleEditPickQuestion>},
    {SUB_ADD_QUESTION_TEXT, staysInModule<handleAddQuestionText>},
    {SUB_ADD_ANSWER_TEXT, staysInModule<handleAddAnswerText>},
    {SUB_EDIT_QUESTION_TEXT, staysInModule<handleEditQuestionText>},
    {SUB_EDIT_ANSWER_TEXT, staysInModule<handleEditAnswerText>},
    {SUB_IN_GAME, staysInModule<handleInGame>},
};

const SubStateHandler* handlerFor(int16_t subState) {
    for (const SubStateHandler& entry : SUB_STATE_HANDLERS) {
        if (entry.subState == subState) return &entry;
    }
    return nullptr;
}

}  // namespace

int16_t inputRoutine() {
    selectMessages(messageBlock);
    currentEntry = &channelEntries[currentChannel];
    if (const SubStateHandler* handler = handlerFor(currentUser->subState)) {
        if (handler->handle() == 0) return 0;
    }
    sendOutput(currentChannel);
    clearOutput();
    restoreMessages();
    return 1;
}
