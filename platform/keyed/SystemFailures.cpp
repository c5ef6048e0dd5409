// Failures that the system causes rather than the caller or the file's contents: no space left,
// an I/O error, a read-only file or folder. They get their own status and a cause in words, so
// that a full disk is never reported as a damaged file.
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/keyed/KeyedFileInternal.h"

namespace keyed {

bool isSystemFailure(int rc) {
    switch (rc & 0xFF) {
    case SQLITE_FULL:
    case SQLITE_IOERR:
    case SQLITE_CANTOPEN:
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return true;
    default:
        return false;
    }
}

namespace {

// The system's error number behind a failure; SQLite keeps it for I/O errors and failed opens
// only, and a full disk is always "no space".
int systemErrorOf(sqlite3* db, int rc) {
    if ((rc & 0xFF) == SQLITE_FULL) return ENOSPC;
    if ((rc & 0xFF) == SQLITE_IOERR || (rc & 0xFF) == SQLITE_CANTOPEN)
        return sqlite3_system_errno(db);
    return 0;
}

}  // namespace

int16_t statusOfSystemFailure(sqlite3* db, int rc) {
    const int systemError = systemErrorOf(db, rc);
    return systemError == ENOSPC || systemError == EDQUOT ? STATUS_DISK_FULL : STATUS_IO_ERROR;
}

std::string systemFailureCause(sqlite3* db, int rc) {
    const int systemError = systemErrorOf(db, rc);
    if ((rc & 0xFF) == SQLITE_FULL) return std::strerror(systemError);
    std::string cause = sqlite3_errstr(rc);
    if (systemError != 0) cause += std::string(": ") + std::strerror(systemError);
    return cause;
}

std::string openFailureCause(sqlite3* db, int rc, const std::string& path) {
    const std::string folder = std::filesystem::path(path).parent_path().string();
    if (((rc & 0xFF) == SQLITE_CANTOPEN || (rc & 0xFF) == SQLITE_READONLY) &&
        ::access(folder.empty() ? "." : folder.c_str(), W_OK) != 0)
        return std::string("its folder cannot be written to: ") + std::strerror(errno);
    return systemFailureCause(db, rc);
}

}  // namespace keyed
