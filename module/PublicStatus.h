// What the game tells the board's public page: where each of its callers is, the rooms with
// their question counts and whether they are open, and the best list.
#pragma once

// The routine registered with registerPublicStatus; sends nothing.
void publicStatusRoutine();
