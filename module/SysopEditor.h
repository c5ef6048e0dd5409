// The sysop menu and the online question editor: disabling and enabling rooms, adding and
// modifying questions while the board runs. Each handler serves one input line of its
// sub-state; it only appends to the output buffer and sets state, and the input routine's end
// step sends the reply. Only the answer steps (SUB_ADD_ANSWER_TEXT, SUB_EDIT_ANSWER_TEXT) write
// a question file; everything before them is held in the caller's ChannelEntry.
#pragma once

// Appends the sysop menu (head, game list, prompt) and sets the sub-state to SUB_SYSOP_MENU.
void showSysopMenu();

// The line as a run of command characters: A, D, E, M lead to their room prompts, X to the
// main menu, anything else shows the sysop menu again.
void handleSysopMenu();  // SUB_SYSOP_MENU

// A room 0 .. gameCount-1 whose enabled flag is switched; then back to the sysop menu. An empty
// line repeats the prompt; there is no escape word here.
void handleDisableGame();  // SUB_DISABLE_GAME
void handleEnableGame();   // SUB_ENABLE_GAME

// A room 1 .. gameCount-1 with an open question file, which becomes the edited room
// (ChannelEntry.game = room + EDIT_GAME_BIAS); a refused number repeats the prompt. From here
// on the first word "x" leads back to the sysop menu.
void handleAddPickGame();   // SUB_ADD_PICK_GAME
void handleEditPickGame();  // SUB_EDIT_PICK_GAME

// A question number 1 .. the room's highest; a question found is shown for modification.
void handleEditPickQuestion();  // SUB_EDIT_PICK_QUESTION

// The new question (at most 199 characters) and its answer (at most 99); the answer stores the
// question under the number one above the file's highest at that moment.
void handleAddQuestionText();  // SUB_ADD_QUESTION_TEXT
void handleAddAnswerText();    // SUB_ADD_ANSWER_TEXT

// The modified question and answer; an empty line keeps the text in force. The answer rewrites
// the record, keeping its number.
void handleEditQuestionText();  // SUB_EDIT_QUESTION_TEXT
void handleEditAnswerText();    // SUB_EDIT_ANSWER_TEXT
