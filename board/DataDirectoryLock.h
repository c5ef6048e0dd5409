// The lock that says a board runs on a data directory: an exclusive flock on the directory's
// bbshost.lock, held for the life of the process that took it. The kernel drops it when the
// process ends, however it ends, so a crash leaves no stale lock. Every command that plays the
// board's part on a directory (serve, and a door later) takes it; others can ask whether it is
// held.
#pragma once

#include "board/DataDirectory.h"

#include <string>

namespace server {

class DataDirectoryLock {
public:
    DataDirectoryLock() = default;
    ~DataDirectoryLock();  // releases the lock
    DataDirectoryLock(const DataDirectoryLock&) = delete;
    DataDirectoryLock& operator=(const DataDirectoryLock&) = delete;

    // Takes the lock of `directory`, making its lock file (owner-only) when there is none, and
    // writes this process's id into it. False with `cause` when another process holds the lock
    // ("... is in use by another board (process 1234)") or the lock file cannot be made.
    bool acquire(const std::string& directory, std::string& cause);
    bool held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

// True when a process holds the lock of `directory`; `holder` then gets its process id (0 when
// the lock file does not say). Leaves the lock as it is.
bool dataDirectoryInUse(const std::string& directory, long* holder = nullptr);

}  // namespace server
