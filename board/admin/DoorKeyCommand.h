// `bbshost door-key KEYFILE`: makes the key a calling board's doors log in to a hub with: an
// Ed25519 private key in KEYFILE (the owner's alone) and its public half in KEYFILE.pub, for
// the hub's sysop to register.
#pragma once

namespace server {

// argv[0] is "door-key". Returns 0 when the key is made, 1 when it cannot be (KEYFILE exists
// already, or cannot be written), 2 for bad arguments.
int runDoorKeyCommand(int argc, char** argv);

const char* doorKeyUsage();

}  // namespace server
