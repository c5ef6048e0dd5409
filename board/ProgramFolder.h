// Where the running program lies and where its companions are: bbshost finds QZLOAD, QZMOOT.so,
// QZMOOT.MCV, QZMOOT.MDF, data/ and web/ from the folder of its own executable, in the build
// tree's layout (all of them in bin/) or in an installed prefix's (bin/, lib/quizmoot/ and
// share/quizmoot/), and names itself by its path in the commands it tells the sysop to type (it
// need not be on the PATH).
#pragma once

#include <string>

namespace server {

// The absolute path of the running executable (from /proc/self/exe); empty when it cannot be
// found out.
std::string programPath();

// The absolute folder of the running executable, without a trailing slash; empty when it
// cannot be found out.
std::string programFolder();

// The folders that hold the board's companions, each absolute and without a trailing slash.
struct CompanionFolders {
    std::string programs;  // QZLOAD
    std::string modules;   // QZMOOT.so (and libbbshost.so)
    std::string shared;    // QZMOOT.MCV, QZMOOT.MDF, data/ (the sample sets), web/ (the pages)
};

// The companions of a program in `folder`: an installed prefix's lib/quizmoot/ and
// share/quizmoot/ when the folder has that share/quizmoot/ beside it, else the folder itself
// for all of them (the build tree's bin/, or a copy of it).
CompanionFolders companionFoldersOf(const std::string& folder);

// The companions of the running program.
CompanionFolders companionFolders();

// A text as one word of a shell command: unchanged when it holds only characters that need no
// quoting, else in single quotes.
std::string shellWord(const std::string& text);

// The command that runs this program with `arguments` (already shell words), as it can be
// typed: the program by its real path ("bbshost" when that cannot be found out).
std::string programCommand(const std::string& arguments);

}  // namespace server
