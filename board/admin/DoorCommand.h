// `bbshost door DIR --dropfile FILE [--stdio]`: Quizmoot as a door of another board, relaying
// one caller of that board to the running board of DIR.
#pragma once

namespace server {

// Takes the words after "bbshost": argv[0] is "door". Returns the exit status: 0 when the call
// ended (the caller left the game, ran out of time or hung up), 1 when the board stopped or went
// away during the call, 2 for bad arguments, 3 for a drop file that cannot be read or used, 4
// when the board is not running, 5 when the board or its socket refused the door.
int runDoorCommand(int argc, char** argv);

const char* doorUsage();

}  // namespace server
