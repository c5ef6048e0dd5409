// The data directory's lock: see DataDirectoryLock.h.
#include "board/DataDirectoryLock.h"

#include "platform/keyed/DurableFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

namespace server {
namespace {

std::string lockPath(const std::string& directory) {
    return directory + "/" + DATA_DIRECTORY_LOCK_FILE;
}

// The process id written in an open lock file; 0 when it holds none.
long holderOf(int fd) {
    char text[32] = {};
    const ssize_t length = ::pread(fd, text, sizeof text - 1, 0);
    return length > 0 ? std::strtol(text, nullptr, 10) : 0;
}

// Replaces the lock file's content with this process's id, in place: the lock is on this
// file, so it cannot be replaced by a new one the way other files are (DurableFile.h). Synced
// with its folder entry, so that the file survives a power loss whole. A full disk may refuse
// the few bytes; the lock holds without them.
void writeHolder(int fd, const std::string& path) {
    const std::string text = std::to_string(::getpid()) + "\n";
    std::string ignored;
    if (::ftruncate(fd, 0) == 0 && ::pwrite(fd, text.data(), text.size(), 0) > 0 &&
        ::fdatasync(fd) == 0)
        keyed::syncFolderOf(path, ignored);
}

std::string inUseText(const std::string& directory, long holder) {
    return "Data directory " + directory + " is in use by another board" +
           (holder > 0 ? " (process " + std::to_string(holder) + ")" : std::string()) +
           "; stop that one first";
}

}  // namespace

DataDirectoryLock::~DataDirectoryLock() {
    if (fd_ >= 0) ::close(fd_);  // closing the last descriptor releases the flock
}

bool DataDirectoryLock::acquire(const std::string& directory, std::string& cause) {
    if (fd_ >= 0) return true;
    const std::string path = lockPath(directory);
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        cause =
            "Cannot lock data directory " + directory + ": " + path + ": " + std::strerror(errno);
        return false;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        cause = error == EWOULDBLOCK
                    ? inUseText(directory, holderOf(fd))
                    : "Cannot lock data directory " + directory + ": " + std::strerror(error);
        ::close(fd);
        return false;
    }
    writeHolder(fd, path);
    fd_ = fd;
    return true;
}

bool dataDirectoryInUse(const std::string& directory, long* holder) {
    const int fd = ::open(lockPath(directory).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return false;  // no board ever ran here, or the lock file cannot be read
    const bool inUse = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    if (inUse && holder != nullptr) *holder = holderOf(fd);
    ::close(fd);  // also drops the shared lock taken when nobody held it
    return inUse;
}

}  // namespace server
