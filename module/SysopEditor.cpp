// The sysop menu and the online question editor: the menu's one-character commands, disabling
// and enabling rooms, and adding and modifying questions in a room's question file. Texts in
// progress live in the caller's ChannelEntry between lines; only the answer steps write a file.
#include "module/SysopEditor.h"

#include "module/MainMenu.h"
#include "module/Messages.h"
#include "module/ModuleState.h"
#include "module/TextFields.h"
#include "records/QuestionFile.h"

namespace {

// The prompts that lead into a sub-state carry its number, so that enterRoomPrompt can format
// the prompt of the sub-state it sets.
static_assert(SUB_DISABLE_GAME == MSG_DISABLE_PROMPT && SUB_ENABLE_GAME == MSG_ENABLE_PROMPT &&
              SUB_ADD_PICK_GAME == MSG_ADD_ROOM_PROMPT &&
              SUB_EDIT_PICK_GAME == MSG_EDIT_ROOM_PROMPT);

static_assert(EDITOR_QUESTION_LIMIT < sizeof(GameSlot::question) &&
              EDITOR_QUESTION_LIMIT < sizeof(ChannelEntry::editQuestion));
static_assert(EDITOR_ANSWER_LIMIT < sizeof(GameSlot::answer) &&
              EDITOR_ANSWER_LIMIT < sizeof(ChannelEntry::editAnswer));

// Said instead of message 99 when the room's file cannot number another question; %d is
// HIGHEST_QUESTION_NUMBER.
constexpr char FILE_FULL_FORMAT[] =
    "\r\x1b[1;31mThis room's file already holds question %d, the highest number a question\r"
    "can carry; nothing was stored.\x1b[0m\r";

// Said when the room's file refused a write (a full disk, an I/O error; the host logs why).
// The sysop stays at the answer prompt with the texts kept, so the answer line tries again.
constexpr char QUESTION_NOT_STORED_TEXT[] =
    "\x1b[1;31mThe board could not store the question just now; nothing was written.\x1b[0m\r";
constexpr char CHANGE_NOT_STORED_TEXT[] =
    "\x1b[1;31mThe board could not store the change just now; nothing was written.\x1b[0m\r";

constexpr char ESCAPE_WORD[] = "x";

int16_t highestRoom() {
    return static_cast<int16_t>(gameCount - 1);
}

bool lineIsEmpty() {
    return inputWordCount == 0;
}

// The escape word of the editor's prompts: the line's first word is "x", whatever follows.
bool lineIsEscape() {
    return sameText(inputWords[0], ESCAPE_WORD) != 0;
}

// The room of the caller's editor session, or NO_GAME when ChannelEntry.game holds none.
int16_t editedRoom() {
    const int room = currentEntry->game - EDIT_GAME_BIAS;
    return room >= 0 && room < ROOM_COUNT ? static_cast<int16_t>(room) : NO_GAME;
}

// The question file of the edited room; null when there is no edited room or its file is closed.
keyed::KeyedFile editedFile() {
    const int16_t room = editedRoom();
    return room == NO_GAME ? nullptr : gameSlots[room].file;
}

// The highest question number of a file, which is made current for the read and left again.
int16_t highestNumberOf(keyed::KeyedFile file) {
    keyed::select(file);
    const int16_t highest = highestQuestionNumber();
    keyed::restore();
    return highest;
}

void promptEditNumber(int16_t highest) {
    formatMessage(MSG_EDIT_NUMBER_PROMPT, highest);
}

void promptEditQuestion() {
    formatMessage(MSG_EDIT_QUESTION_PROMPT, currentEntry->editQuestionNumber,
                  currentEntry->editQuestion);
}

void promptEditAnswer() {
    formatMessage(MSG_EDIT_ANSWER_PROMPT, currentEntry->editQuestionNumber,
                  currentEntry->editAnswer);
}

// Moves the caller to a sub-state and appends its prompt, which carries the highest room number.
void enterRoomPrompt(int16_t subState) {
    currentUser->subState = subState;
    formatMessage(subState, highestRoom());
}

// --- The sysop menu ------------------------------------------------------------------------

void menuAdd() {
    enterRoomPrompt(SUB_ADD_PICK_GAME);
}
void menuDisable() {
    enterRoomPrompt(SUB_DISABLE_GAME);
}
void menuEnable() {
    enterRoomPrompt(SUB_ENABLE_GAME);
}
void menuModify() {
    enterRoomPrompt(SUB_EDIT_PICK_GAME);
}

struct SysopCommand {
    char character;  // as nextCommandChar gives it (upper case)
    void (*run)();
};

constexpr SysopCommand SYSOP_COMMANDS[] = {
    {'A', menuAdd}, {'D', menuDisable}, {'E', menuEnable}, {'M', menuModify}, {'X', showMainMenu},
};

void runSysopCommand(char c) {
    for (const SysopCommand& command : SYSOP_COMMANDS) {
        if (command.character == c) {
            command.run();
            return;
        }
    }
    showSysopMenu();
}

// --- Disabling and enabling ----------------------------------------------------------------

// One of the two switches of a room's enabled flag.
struct RoomSwitch {
    int16_t prompt;       // the prompt and sub-state
    int16_t newFlag;      // the value GameSlot.enabled takes
    int16_t alreadyDone;  // the room already holds newFlag
    int16_t done;         // the flag was changed; takes the room's name
};

constexpr RoomSwitch DISABLE_SWITCH = {MSG_DISABLE_PROMPT, 0, MSG_ALREADY_DISABLED,
                                       MSG_ROOM_DISABLED};
constexpr RoomSwitch ENABLE_SWITCH = {MSG_ENABLE_PROMPT, 1, MSG_ALREADY_ENABLED, MSG_ROOM_ENABLED};

// A word without digits reads as room 0; these prompts have no escape word.
void switchRoom(const RoomSwitch& roomSwitch) {
    if (lineIsEmpty()) {
        formatMessage(roomSwitch.prompt, highestRoom());
        return;
    }
    const int16_t n = textToInt(inputWords[0]);
    if (n < 0 || n >= gameCount) {
        formatMessage(MSG_ROOM_OUT_OF_RANGE);
    } else if ((gameSlots[n].enabled != 0) == (roomSwitch.newFlag != 0)) {
        formatMessage(roomSwitch.alreadyDone);
    } else {
        gameSlots[n].enabled = roomSwitch.newFlag;
        formatMessage(roomSwitch.done, gameSlots[n].name);
    }
    showSysopMenu();
}

// --- Picking the room to edit ----------------------------------------------------------------

// The room typed at prompt 56 or 57, or NO_GAME after message 63 and the prompt again. The
// editor serves rooms 1 to gameCount - 1 whose question file is open.
int16_t pickEditRoom(int16_t prompt) {
    const int16_t n = textToInt(inputWords[0]);
    if (n < 1 || n >= gameCount || gameSlots[n].file == nullptr) {
        formatMessage(MSG_ROOM_OUT_OF_RANGE);
        formatMessage(prompt, highestRoom());
        return NO_GAME;
    }
    currentEntry->game = static_cast<int16_t>(n + EDIT_GAME_BIAS);
    return n;
}

// --- Texts typed at the editor's prompts ---------------------------------------------------

// Takes the whole line as a text; 1 when it has at most `limit` characters, 0 after
// `tooLongMessage`.
int16_t takeLine(std::size_t limit, int16_t tooLongMessage) {
    rejoinInput();
    if (static_cast<std::size_t>(textLength(inputWords[0])) > limit) {
        formatMessage(tooLongMessage);
        return 0;
    }
    return 1;
}

// Stores the question in progress with the typed answer under the number one above the file's
// highest, taken now so that questions added meanwhile by others are never overwritten. A write
// the file refuses leaves the sysop at the answer prompt, the question kept.
void storeNewQuestion(keyed::KeyedFile file, const char* answer) {
    keyed::select(file);
    const int16_t highest = highestQuestionNumber();
    if (questionNumbersLeft(highest) == 0) {
        formatText(FILE_FULL_FORMAT, HIGHEST_QUESTION_NUMBER);
        keyed::restore();
        showSysopMenu();
        return;
    }
    questionBuffer = newQuestionRecord(
        highest + 1, fieldText(currentEntry->editQuestion, sizeof currentEntry->editQuestion),
        answer);
    const int16_t stored = keyed::insert(&questionBuffer);
    keyed::restore();
    if (!stored) {
        formatText(QUESTION_NOT_STORED_TEXT);
        formatMessage(MSG_NEW_ANSWER_PROMPT);
        return;
    }
    formatMessage(MSG_QUESTION_STORED);
    currentUser->subState = SUB_ADD_QUESTION_TEXT;
    formatMessage(MSG_NEW_QUESTION_PROMPT);
}

enum class Rewrite { Done, QuestionGone, Refused };

// Rewrites the question under edit with the texts in force, keeping its number. A question
// that is no longer in the file is reported and nothing is written.
Rewrite rewriteQuestion(keyed::KeyedFile file, const char* answer) {
    keyed::select(file);
    Le16 key{};
    key = currentEntry->editQuestionNumber;
    if (!keyed::obtain(&questionBuffer, &key, QUESTION_KEY_NUMBER, GET_EQUAL)) {
        formatMessage(MSG_QUESTION_NOT_FOUND);
        keyed::restore();
        return Rewrite::QuestionGone;
    }
    putQuestionTexts(questionBuffer,
                     fieldText(currentEntry->editQuestion, sizeof currentEntry->editQuestion),
                     answer);
    const int16_t stored = keyed::update(&questionBuffer);
    keyed::restore();
    if (!stored) return Rewrite::Refused;
    formatMessage(MSG_QUESTION_REWRITTEN);
    return Rewrite::Done;
}

}  // namespace

void showSysopMenu() {
    formatMessage(MSG_MENU_HEAD);
    listGames();
    currentUser->subState = SUB_SYSOP_MENU;
    formatMessage(MSG_SYSOP_PROMPT);
}

void handleSysopMenu() {
    beginCommandChars();
    do {
        runSysopCommand(nextCommandChar());
    } while (!commandCharsDone());
}

void handleDisableGame() {
    switchRoom(DISABLE_SWITCH);
}

void handleEnableGame() {
    switchRoom(ENABLE_SWITCH);
}

void handleAddPickGame() {
    if (lineIsEscape()) {
        showSysopMenu();
    } else if (lineIsEmpty()) {
        formatMessage(MSG_ADD_ROOM_PROMPT, highestRoom());
    } else if (pickEditRoom(MSG_ADD_ROOM_PROMPT) != NO_GAME) {
        currentUser->subState = SUB_ADD_QUESTION_TEXT;
        formatMessage(MSG_NEW_QUESTION_PROMPT);
    }
}

void handleEditPickGame() {
    if (lineIsEscape()) {
        showSysopMenu();
    } else if (lineIsEmpty()) {
        formatMessage(MSG_EDIT_ROOM_PROMPT, highestRoom());
    } else if (const int16_t room = pickEditRoom(MSG_EDIT_ROOM_PROMPT); room != NO_GAME) {
        const int16_t highest = highestNumberOf(gameSlots[room].file);
        currentUser->subState = SUB_EDIT_PICK_QUESTION;
        promptEditNumber(highest);
    }
}

void handleEditPickQuestion() {
    const keyed::KeyedFile file = editedFile();
    if (lineIsEscape() || file == nullptr) {
        showSysopMenu();
        return;
    }
    if (lineIsEmpty()) {
        promptEditNumber(highestNumberOf(file));
        return;
    }
    currentEntry->editQuestionNumber = textToInt(inputWords[0]);
    keyed::select(file);
    const int16_t highest = highestQuestionNumber();
    const int16_t number = currentEntry->editQuestionNumber;
    Le16 key{};
    key = number;
    if (number < 1 || number > highest) {
        formatMessage(MSG_QUESTION_NUMBER_OUT_OF_RANGE);
        promptEditNumber(highest);
    } else if (keyed::obtain(&questionBuffer, &key, QUESTION_KEY_NUMBER, GET_EQUAL)) {
        copyField(currentEntry->editQuestion, questionBuffer.question);
        copyField(currentEntry->editAnswer, questionBuffer.answer);
        currentUser->subState = SUB_EDIT_QUESTION_TEXT;
        promptEditQuestion();
    } else {
        const int16_t highestAgain = highestQuestionNumber();
        formatMessage(MSG_QUESTION_NOT_FOUND);
        promptEditNumber(highestAgain);
    }
    keyed::restore();
}

void handleAddQuestionText() {
    if (lineIsEscape()) {
        showSysopMenu();
    } else if (lineIsEmpty()) {
        formatMessage(MSG_NEW_QUESTION_PROMPT);
    } else if (!takeLine(EDITOR_QUESTION_LIMIT, MSG_QUESTION_TOO_LONG)) {
        formatMessage(MSG_NEW_QUESTION_PROMPT);
    } else {
        copyTextBounded(currentEntry->editQuestion, inputWords[0],
                        sizeof currentEntry->editQuestion);
        currentUser->subState = SUB_ADD_ANSWER_TEXT;
        formatMessage(MSG_NEW_ANSWER_PROMPT);
    }
}

void handleAddAnswerText() {
    const keyed::KeyedFile file = editedFile();
    if (lineIsEscape() || file == nullptr) {
        showSysopMenu();
    } else if (lineIsEmpty()) {
        formatMessage(MSG_NEW_ANSWER_PROMPT);
    } else if (!takeLine(EDITOR_ANSWER_LIMIT, MSG_ANSWER_TOO_LONG)) {
        formatMessage(MSG_NEW_ANSWER_PROMPT);
    } else {
        storeNewQuestion(file, inputWords[0]);
    }
}

void handleEditQuestionText() {
    if (lineIsEscape()) {
        showSysopMenu();
        return;
    }
    if (!lineIsEmpty()) {
        if (!takeLine(EDITOR_QUESTION_LIMIT, MSG_QUESTION_TOO_LONG)) {
            promptEditQuestion();
            return;
        }
        copyTextBounded(currentEntry->editQuestion, inputWords[0],
                        sizeof currentEntry->editQuestion);
    }
    currentUser->subState = SUB_EDIT_ANSWER_TEXT;
    promptEditAnswer();
}

void handleEditAnswerText() {
    const keyed::KeyedFile file = editedFile();
    if (lineIsEscape() || file == nullptr) {
        showSysopMenu();
        return;
    }
    const bool keepAnswer = lineIsEmpty();
    if (!takeLine(EDITOR_ANSWER_LIMIT, MSG_ANSWER_TOO_LONG)) {
        promptEditAnswer();
        return;
    }
    if (!keepAnswer) copyTextToField(currentEntry->editAnswer, inputWords[0]);
    if (rewriteQuestion(file, currentEntry->editAnswer) == Rewrite::Refused) {
        // The typed answer is now the one in force: Enter at the prompt tries again.
        formatText(CHANGE_NOT_STORED_TEXT);
        promptEditAnswer();
        return;
    }
    showSysopMenu();
}
