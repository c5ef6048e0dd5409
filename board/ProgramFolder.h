// Where the running program lies: bbshost finds its companions (QZLOAD, QZMOOT.so, QZMOOT.MCV,
// QZMOOT.MDF, data/) in the folder of its own executable, and names itself by that path in the
// commands it tells the sysop to type (it need not be on the PATH).
#pragma once

#include <string>

namespace server {

// The absolute path of the running executable (from /proc/self/exe); empty when it cannot be
// found out.
std::string programPath();

// The absolute folder of the running executable, without a trailing slash; empty when it
// cannot be found out.
std::string programFolder();

// A text as one word of a shell command: unchanged when it holds only characters that need no
// quoting, else in single quotes.
std::string shellWord(const std::string& text);

// The command that runs this program with `arguments` (already shell words), as it can be
// typed: the program by its real path ("bbshost" when that cannot be found out).
std::string programCommand(const std::string& arguments);

}  // namespace server
