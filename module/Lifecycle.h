// Start-up, the logon, hang-up and shutdown routines, and the game table read from the options.
#pragma once

#include <cstdint>

void initialise();       // the routine behind _INIT__QZMOOTMOD; called once by the host
void loadGameTable();    // fills the game slots from options 13..42 and counts gameCount
int16_t logonRoutine();  // announces the module when option 43 says so; returns 0
void hangupRoutine();    // tells the players that a caller of the module dropped
void shutdownRoutine();  // closes the eleven keyed files and the message file

int16_t inputRoutine();  // one line of a caller inside the module; 0 lets the caller leave
