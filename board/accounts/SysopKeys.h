// The keys a new sysop account receives: the sysop key (option 2 of the module's message file)
// and the key of every room (options 15, 18, .., 42; records/MessageTable.h), read with the
// host's message-file parser.
#pragma once

#include <string>
#include <vector>

namespace server {

// Reads the message file at `path`. True with the keys (upper case, sorted, no duplicates,
// empty room keys left out); false with `cause` naming the file and what is wrong.
bool sysopKeysFromMessageFile(const std::string& path, std::vector<std::string>& keys,
                              std::string& cause);

}  // namespace server
