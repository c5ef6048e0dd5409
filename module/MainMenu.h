// The main menu and game entry: the first two sub-states of the input routine and the routines
// that the menu, the rooms and the sysop menu share. All of them only append to the output
// buffer; the input routine's end step sends it.
#pragma once

#include <cstdint>

// Appends the main menu and sets the caller's sub-state to SUB_MAIN_MENU.
void showMainMenu();

// Appends the instructions with the points of the four tiers (main menu I, in-room help).
void showInstructions();

struct GameSlot;

// The number of questions in a room's file (0 for an empty or missing file). Leaves the room's
// file selected on the keyed file stack when it has one: the caller restores it.
int16_t questionCount(GameSlot& slot);

// Appends one line per configured game: name, question count, description, open to the caller or not.
void listGames();

// 1 when the caller may enter game n; 0 when not, with the refusal message appended.
int16_t checkGameAccess(int16_t n);

// Puts the caller into room g (already validated): announces it to the room, shows who is here.
void joinGame(int16_t g);

void handleEntry();  // SUB_ENTRY: a caller has just selected the module
int16_t
handleMainMenu();  // SUB_MAIN_MENU: 1 the caller stays, 0 the caller leaves (X, output sent)
