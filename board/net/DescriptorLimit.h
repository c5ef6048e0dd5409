// The file descriptors a board needs for its channels, and the process's descriptor limit raised
// to fit them: checked at start, so a configuration that asks for more lines than the machine
// lets the board hold is told at once instead of failing callers later.
#pragma once

#include <string>

namespace server {

// Descriptors besides one per channel: the listeners, the door socket, the data files with
// their write-ahead logs, the event loops' own, the log, and room for the callers who are told
// that every line is busy.
inline constexpr int RESERVED_DESCRIPTORS = 128;

// Door connections that hold a descriptor but no channel (their hello not in yet, or refused
// and closing): the door listener takes no more from the door socket while this many are open.
inline constexpr int DOOR_CONNECTIONS_WITHOUT_CHANNEL = 64;

// A telnet or web caller holds one descriptor, an SSH caller two (its socket's and libssh's own
// duplicate): with `ssh` served, every channel may be an SSH caller's. Door connections
// without a channel have their own share.
int descriptorsNeeded(int channels, int ioThreads, bool ssh);

// Raises the soft limit of open files toward the hard one as far as `needed` asks. False with
// `cause` (for the sysop: the setting to lower or the limit to raise) when the hard limit is
// lower than `needed`.
bool fitDescriptorLimit(int channels, int ioThreads, bool ssh, std::string& cause);

}  // namespace server
