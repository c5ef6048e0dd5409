// The numbers of the options and messages of QZMOOT.MCV that the game module reads and formats,
// so that no routine carries a bare number. Each is declared once, with its kind, bounds and
// arguments, in records/MessageTable.h; initialise checks the opened file against that table.
#pragma once

#include "records/MessageTable.h"
