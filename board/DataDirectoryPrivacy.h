// Whether other users of the machine can look into a data directory: the question files hold
// the answers, the player file everyone's scores, accounts.db the password hashes. A board made
// by an older init may still be open to others; the board says so at start.
#pragma once

#include <string>
#include <vector>

namespace server {

// The directory itself (as ".") and the names of its files that its group or other users may
// read, write or enter; empty when all are the owner's alone. A group that may only enter the
// directory (for the door socket) reaches no file and is not named.
std::vector<std::string> openToOthers(const std::string& directory);

// The warning for the log when `open` is not empty, naming the command that mends it; empty
// otherwise.
std::string openToOthersWarning(const std::string& directory, const std::vector<std::string>& open);

}  // namespace server
