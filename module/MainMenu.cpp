// The main menu and game entry: the first input after a caller selects the module, the menu's
// one-character commands, the game list, the access check for a room and joining it.
#include "module/MainMenu.h"

#include "module/Broadcast.h"
#include "module/Messages.h"
#include "module/ModuleState.h"
#include "module/Scoring.h"
#include "module/SysopEditor.h"

namespace {

constexpr char CHANNEL_MARK_IN_ROOM = 62;  // '>' before a player's redrawn input line

void menuDigit() {
    // The room number comes from the whole first input word, so 12 is checked as room 12 and
    // refused, not taken as room 1.
    const int16_t n = textToInt(inputWords[0]);
    if (checkGameAccess(n)) {
        setChannelMark(currentChannel, CHANNEL_MARK_IN_ROOM);
        joinGame(n);
    } else {
        showMainMenu();
    }
}

void menuBestList() {
    showBestList();
    formatMessage(MSG_MENU_RETURN);
}

void menuInstructions() {
    showInstructions();
    formatMessage(MSG_MENU_RETURN);
}

void menuAbout() {
    formatMessage(MSG_ABOUT);
    formatMessage(MSG_MENU_RETURN);
}

void menuSysop() {
    if (hasKeyOption(OPT_SYSOP_KEY))
        showSysopMenu();
    else
        formatMessage(MSG_NOT_SYSOP);
}

// Leaves the module: the players are told, the caller is sent the farewell at once.
void leaveModule() {
    // Two audiences share one output buffer, so the order matters: sendToPlayers sends the
    // departure notice to the others and clears the buffer before the caller's farewell is
    // formatted.
    formatMessage(MSG_LEFT_MODULE, currentEntry->userId);
    sendToPlayers();
    formatMessage(MSG_GOODBYE);
    sendOutput(currentChannel);
    clearOutput();
    setChannelMark(currentChannel, 0);
    currentEntry->game = NO_GAME;
    // Returning 0 makes inputRoutine skip its end step, so the message file it selected has to be
    // restored here.
    restoreMessages();
}

struct MenuCommand {
    char character;  // as nextCommandChar gives it (upper case)
    void (*run)();
};

constexpr MenuCommand MENU_COMMANDS[] = {
    {'H', menuBestList},
    {'I', menuInstructions},
    {'R', menuAbout},
    {'S', menuSysop},
};

void runMenuCommand(char c) {
    if (c >= '0' && c <= '9') {
        menuDigit();
        return;
    }
    for (const MenuCommand& command : MENU_COMMANDS) {
        if (command.character == c) {
            command.run();
            return;
        }
    }
    showMainMenu();
}

}  // namespace

void showInstructions() {
    formatMessage(MSG_INSTRUCTIONS, pointsTier[0], pointsTier[1], pointsTier[2], pointsTier[3]);
}

void showMainMenu() {
    formatMessage(MSG_MENU_HEAD);
    listGames();
    if (hasKeyOption(OPT_SYSOP_KEY)) formatMessage(MSG_MENU_SYSOP_LINE);
    // From here on the input routine's table passes the caller's next line to handleMainMenu.
    currentUser->subState = SUB_MAIN_MENU;
    formatMessage(MSG_MENU_PROMPT);
}

int16_t questionCount(GameSlot& slot) {
    // An empty or missing file counts 0 questions, whatever the buffer held before.
    questionBuffer.number = 0;
    if (slot.file != nullptr) {
        keyed::select(slot.file);
        if (!keyed::obtain(&questionBuffer, nullptr, QUESTION_KEY_NUMBER, GET_LAST))
            questionBuffer.number = 0;
    }
    // The last record by number stands for the count, which holds while a file is numbered from 1
    // without gaps: a last number of 40 gives 40 questions.
    return static_cast<int16_t>(questionBuffer.number);
}

void listGames() {
    for (int16_t s = 0; s < gameCount; ++s) {
        GameSlot& slot = gameSlots[s];
        const int16_t count = questionCount(slot);
        const int16_t available = slot.enabled && hasKey(slot.keyName);
        formatMessage(available ? MSG_ROOM_LINE : MSG_ROOM_LINE_UNAVAILABLE, s, slot.name, count,
                      slot.description);
    }
    keyed::restore();
}

int16_t checkGameAccess(int16_t n) {
    // The range is tested before gameSlots is indexed. A disabled room gets the same refusal as a
    // number that does not exist.
    if (n >= gameCount || n < 0 || !gameSlots[n].enabled) {
        formatMessage(MSG_NO_SUCH_ROOM);
        return 0;
    }
    if (!hasKey(gameSlots[n].keyName)) {
        formatMessage(MSG_ROOM_KEY_MISSING);
        return 0;
    }
    return 1;
}

void joinGame(int16_t g) {
    if (currentEntry->game == g) {
        formatMessage(MSG_ALREADY_IN_ROOM);
        return;
    }
    // Room and sub-state are set before the announcement because showWhoIsHere counts players by
    // both: the caller must be included for a count of 1 to mean being alone. sendToGame skips the
    // current channel, so the caller does not receive the notice.
    currentEntry->game = g;
    currentUser->subState = SUB_IN_GAME;
    formatMessage(MSG_JOINED_ROOM, currentEntry->userId);
    sendToGame(g);
    showWhoIsHere();
    formatMessage(MSG_ENTERED_ROOM, g, gameSlots[g].description);
}

void handleEntry() {
    copyTextBounded(currentEntry->userId, currentAccount->userId, sizeof currentEntry->userId);
    // The entry belongs to the channel and may still hold a room from earlier use; joinGame would
    // then answer that the caller is already there and leave the sub-state unchanged.
    currentEntry->game = NO_GAME;
    showMainMenu();
}

int16_t handleMainMenu() {
    beginCommandChars();
    // The body runs before the end test, so a line without commands still reaches runMenuCommand,
    // whose fallback shows the menu again. X returns at once and drops any characters after it.
    do {
        const char c = nextCommandChar();
        if (c == 'X') {
            leaveModule();
            return 0;
        }
        runMenuCommand(c);
    } while (!commandCharsDone());
    return 1;
}
