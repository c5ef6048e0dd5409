// Files that survive a power loss: a whole file written atomically and durably (a temporary file
// beside it, synced, moved into place, then the folder synced), and the syncs of one file's data
// or of a folder's entries by path. Used by the keyed layer and by every program of the tree
// that writes a file of its own (configuration, message files, exports, keys).
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace keyed {

// What writeFileDurably does when `path` names a file already.
enum class ExistingFile : uint8_t {
    Replace,  // the new file takes its place, with its permissions
    Keep,     // nothing is written; the call fails with "PATH: exists already"
};

// Writes `contents` as the file `path`: a temporary file in the same folder, of mode `mode` (or
// with the permissions of the file it replaces), written and synced, is renamed over `path`
// (Replace) or linked to it when no file has that name (Keep), and then the folder is synced.
// A reader, a killed process or a power loss finds the file as it was or the new one whole,
// never a part; once the call returns true the new one survives a power loss. False with
// `cause` ("PATH: reason"); no temporary file is left. A `path` that Replace finds to be no
// regular file (a device such as /dev/stdout, a pipe, a symbolic link) is written through.
bool writeFileDurably(const std::string& path, std::string_view contents, ExistingFile existing,
                      std::string& cause, mode_t mode = 0600);

// What syncFileAt found: no file (nothing to sync, no failure), or the file it synced.
struct SyncedFile {
    bool missing = false;
    uint64_t device = 0;  // the file's device and inode: a new file under the same name has
    uint64_t inode = 0;   // another inode
};

// Syncs the data of the file at `path` to the disk (fdatasync). False with `cause` when the
// file cannot be opened or the system refuses the sync.
bool syncFileAt(const std::string& path, SyncedFile& synced, std::string& cause);

// Syncs the entries of the folder that holds `path` (made, renamed, removed files), so that
// they survive a power loss. False with `cause`.
bool syncFolderOf(const std::string& path, std::string& cause);

// The mode a file made now gets by default (0666 less the umask), for files that are no secret.
mode_t modeOfNewFile();

}  // namespace keyed
