// `bbshost serve DIR [--listen ADDR:PORT] [--ssh ADDR:PORT|off]`: runs the board from a data
// directory.
#pragma once

namespace server {

// Takes the words after "bbshost": argv[0] is "serve". Returns the exit status: 0 after a
// clean stop, 1 when the board cannot start or stopped on a fatal error, 2 for bad arguments.
int runServeCommand(int argc, char** argv);

const char* serveUsage();

}  // namespace server
