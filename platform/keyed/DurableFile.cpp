// Durable files: see DurableFile.h.
#include "platform/keyed/DurableFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace keyed {
namespace {

std::string failure(const std::string& path, int error) {
    return path + ": " + std::strerror(error);
}

// Returns true only when every byte is taken: write may accept just a part, so 4 of 10 bytes
// leaves 6 for the next round. Empty contents succeed without a call.
bool writeAll(int fd, std::string_view contents) {
    while (!contents.empty()) {
        const ssize_t wrote = ::write(fd, contents.data(), contents.size());
        // A signal came before any byte was written, so the same bytes are tried again.
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) return false;
        contents.remove_prefix(static_cast<std::size_t>(wrote));
    }
    return true;
}

std::string folderOf(const std::string& path) {
    const std::string folder = std::filesystem::path(path).parent_path().string();
    // A bare name such as "a.dat" has an empty parent, which open would not accept as a folder.
    return folder.empty() ? "." : folder;
}

// A temporary file beside `path` holding `contents`, synced; its name in `temporary`. False with
// `cause`, nothing left behind.
bool writeTemporary(const std::string& path, std::string_view contents, mode_t mode,
                    std::string& temporary, std::string& cause) {
    // mkostemp overwrites the six X's with a unique ending. Staying in the folder of `path` keeps
    // the later link or rename within one file system.
    temporary = path + ".XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);  // mode 0600
    if (fd < 0) {
        cause = failure(path, errno);
        return false;
    }
    // The steps stop at the first failure, so errno belongs to that step; fsync comes last to
    // cover all the bytes.
    const bool written =
        (mode == 0600 || ::fchmod(fd, mode) == 0) && writeAll(fd, contents) && ::fsync(fd) == 0;
    // Saved now because close and unlink may change errno.
    const int error = errno;
    ::close(fd);
    if (written) return true;
    ::unlink(temporary.c_str());
    cause = failure(temporary, error);
    return false;
}

// Gives the temporary file the name `path` when no file has it. Where the file system has no
// hard links, the test for the name and the rename are two steps.
bool linkIntoPlace(const std::string& temporary, const std::string& path, std::string& cause) {
    // link fails with EEXIST when the name is taken, so the test and the naming are a single step.
    int error = ::link(temporary.c_str(), path.c_str()) == 0 ? 0 : errno;
    if (error == EPERM || error == EOPNOTSUPP || error == EMLINK) {
        struct stat info {};
        // lstat also counts a dangling symbolic link as a taken name.
        error = ::lstat(path.c_str(), &info) == 0                ? EEXIST
                : ::rename(temporary.c_str(), path.c_str()) == 0 ? 0
                                                                 : errno;
    }
    ::unlink(temporary.c_str());
    if (error == 0) return true;
    cause = error == EEXIST ? path + ": exists already" : failure(path, error);
    return false;
}

// A device, a pipe or a symbolic link is written through as it is (there is nothing to put in
// its place atomically); what can be synced is.
bool writeThrough(const std::string& path, std::string_view contents, std::string& cause) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0) {
        cause = failure(path, errno);
        return false;
    }
    // fsync gives EINVAL for a pipe or terminal, which has nothing to sync; that still counts as
    // written.
    const bool written = writeAll(fd, contents) && (::fsync(fd) == 0 || errno == EINVAL);
    const int error = errno;
    ::close(fd);
    if (!written) cause = failure(path, error);
    return written;
}

}  // namespace

bool writeFileDurably(const std::string& path, std::string_view contents, ExistingFile existing,
                      std::string& cause, mode_t mode) {
    struct stat replaced {};
    // If lstat fails, `path` is handled as a new file and the caller's `mode` stands.
    if (existing == ExistingFile::Replace && ::lstat(path.c_str(), &replaced) == 0) {
        if (!S_ISREG(replaced.st_mode)) return writeThrough(path, contents, cause);
        // Drops the file type bits: 0100644 becomes 0644.
        mode = replaced.st_mode & 07777;
    }
    std::string temporary;
    if (!writeTemporary(path, contents, mode, temporary, cause)) return false;
    if (existing == ExistingFile::Keep) {
        // linkIntoPlace has already removed the temporary file when it fails.
        if (!linkIntoPlace(temporary, path, cause)) return false;
    } else if (::rename(temporary.c_str(), path.c_str()) != 0) {
        cause = failure(path, errno);
        ::unlink(temporary.c_str());
        return false;
    }
    // A false from here comes after the new file has taken its name.
    return syncFolderOf(path, cause);
}

bool syncFileAt(const std::string& path, SyncedFile& synced, std::string& cause) {
    synced = {};
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // A missing file returns true with `missing` set and `cause` untouched.
        synced.missing = errno == ENOENT;
        if (!synced.missing) cause = failure(path, errno);
        return synced.missing;
    }
    struct stat info {};
    // fstat uses the synced descriptor, so device and inode describe that very file even if `path`
    // is renamed meanwhile.
    const bool done = ::fstat(fd, &info) == 0 && ::fdatasync(fd) == 0;
    const int error = errno;
    ::close(fd);
    if (!done) {
        cause = failure(path, error);
        return false;
    }
    synced.device = static_cast<uint64_t>(info.st_dev);
    synced.inode = static_cast<uint64_t>(info.st_ino);
    return true;
}

bool syncFolderOf(const std::string& path, std::string& cause) {
    const std::string folder = folderOf(path);
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        cause = failure(folder, errno);
        return false;
    }
    const bool synced = ::fsync(fd) == 0;
    const int error = errno;
    ::close(fd);
    if (!synced) cause = failure(folder, error);
    return synced;
}

mode_t modeOfNewFile() {
    // umask tells the old mask only by setting a new one, so it is put back at once.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    // A umask of 022 gives 0644.
    return 0666 & ~mask;
}

}  // namespace keyed
