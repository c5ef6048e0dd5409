// A small, real filesystem for tests of a full or read-only disk: a tmpfs of a few megabytes
// mounted on a folder, filled to the last byte with a filler file and given room again by
// removing it, or mounted again read-only. Only a process with the right to mount (root, as in
// CI) can have one; elsewhere mounted() is false and whyNot() says why, for GTEST_SKIP.
//
// The first mount moves the test process into a mount namespace of its own, so the tmpfs is
// seen by this process and its children only and goes away with the process, even a crashed one.
#pragma once

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

class SmallFilesystem {
public:
    // Mounts a tmpfs of `bytes` on `folder`, which must exist (an empty one).
    SmallFilesystem(const std::filesystem::path& folder, std::size_t bytes) : folder_(folder) {
        if (!ownMountNamespace(whyNot_)) return;
        const std::string options = "size=" + std::to_string(bytes) + ",mode=0700";
        if (::mount("tmpfs", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
            whyNot_ = "cannot mount a tmpfs on " + folder.string() + ": " + std::strerror(errno);
            return;
        }
        mounted_ = true;
    }
    ~SmallFilesystem() {
        if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
    }
    SmallFilesystem(const SmallFilesystem&) = delete;
    SmallFilesystem& operator=(const SmallFilesystem&) = delete;

    bool mounted() const { return mounted_; }
    const std::string& whyNot() const { return whyNot_; }

    // Writes a filler file until the filesystem refuses another byte; false when a write fails
    // for another reason.
    bool fill() {
        const std::string path = (folder_ / FILLER).string();
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (fd < 0) return false;
        const std::vector<char> block(64 * 1024, 'F');
        bool full = true;
        for (std::size_t size = block.size(); size > 0;) {
            const ssize_t written = ::write(fd, block.data(), size);
            if (written > 0) continue;
            if (written < 0 && errno != ENOSPC) {
                full = false;
                break;
            }
            size /= 2;  // the last pages: smaller writes until not one byte fits
        }
        ::close(fd);
        return full;
    }

    // Removes the filler file: the space it held is free again.
    void makeRoom() { std::filesystem::remove(folder_ / FILLER); }

    // Mounts the filesystem again read-only: every file stays, nothing can be written.
    bool makeReadOnly() {
        return ::mount(nullptr, folder_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }

private:
    static constexpr const char* FILLER = "filler.bin";

    // A private mount namespace for the whole test process, made once.
    static bool ownMountNamespace(std::string& whyNot) {
        static std::string failure = [] {
            if (::unshare(CLONE_NEWNS) != 0)
                return std::string("no mount namespace of our own: ") + std::strerror(errno) +
                       " (needs root)";
            if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
                return std::string("cannot make the mounts private: ") + std::strerror(errno);
            return std::string();
        }();
        whyNot = failure;
        return failure.empty();
    }

    std::filesystem::path folder_;
    bool mounted_ = false;
    std::string whyNot_;
};

// The two ways a disk refuses every write, for tables of cases: their name, how a test makes a
// SmallFilesystem so, and the system's error number for it.
struct DiskRefusal {
    const char* what;
    bool (SmallFilesystem::*spoil)();
    int systemError;
};
inline const DiskRefusal DISK_REFUSALS[] = {
    {"full", &SmallFilesystem::fill, ENOSPC},
    {"read-only", &SmallFilesystem::makeReadOnly, EROFS},
};

}  // namespace testsupport
