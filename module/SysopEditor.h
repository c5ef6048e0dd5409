// The sysop menu and the online question editor: disabling and enabling rooms, adding and
// modifying questions while the board runs. Each handler serves one input line of its
// sub-state; it only appends to the output buffer and sets state.
#pragma once

// Appends the sysop menu (head, game list, prompt) and sets the sub-state to SUB_SYSOP_MENU.
void showSysopMenu();

void handleSysopMenu();          // SUB_SYSOP_MENU
void handleDisableGame();        // SUB_DISABLE_GAME
void handleEnableGame();         // SUB_ENABLE_GAME
void handleAddPickGame();        // SUB_ADD_PICK_GAME
void handleEditPickGame();       // SUB_EDIT_PICK_GAME
void handleEditPickQuestion();   // SUB_EDIT_PICK_QUESTION
void handleAddQuestionText();    // SUB_ADD_QUESTION_TEXT
void handleAddAnswerText();      // SUB_ADD_ANSWER_TEXT
void handleEditQuestionText();   // SUB_EDIT_QUESTION_TEXT
void handleEditAnswerText();     // SUB_EDIT_ANSWER_TEXT
