// The durable image: a file's content is copied aside when its sync starts and becomes the
// image's copy once the sync has succeeded; the folder's entries likewise. Copies are named by
// device and inode, so a file keeps its image through renames and links, as on a real disk.
#include "tests/powercut/DurableImage.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace powercut {
namespace {

constexpr const char* DELETED_MARK = " (deleted)";

// The sync under way. Only the holder of the image's lock touches it, and the lock excludes
// every other process (and, with the interposer's mutex, every other thread).
struct Pending {
    int lock = -1;
    std::string copy;    // what the sync makes durable, put aside
    std::string target;  // the image's name for it
} pending;

struct Entry {
    std::string name;
    unsigned long long device = 0, inode = 0;
    unsigned mode = 0;
};

std::string contentPath(const Image& image, unsigned long long device, unsigned long long inode) {
    return image.state + "/file-" + std::to_string(device) + "-" + std::to_string(inode);
}

std::string listingPath(const Image& image) {
    return image.state + "/folder.list";
}

std::string realFolder(const std::string& folder) {
    char resolved[PATH_MAX];
    return ::realpath(folder.c_str(), resolved) ? resolved : "";
}

// The folder that holds the file open as `fd` (a removed file: the folder it was in).
std::string folderOfDescriptor(int fd) {
    char path[PATH_MAX];
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t length = ::readlink(link.c_str(), path, sizeof path - 1);
    if (length <= 0) return "";
    std::string name(path, static_cast<std::size_t>(length));
    const std::size_t mark = name.rfind(DELETED_MARK);
    if (mark != std::string::npos && mark + std::strlen(DELETED_MARK) == name.size())
        name.resize(mark);
    const std::size_t slash = name.rfind('/');
    return slash == std::string::npos ? "" : name.substr(0, slash == 0 ? 1 : slash);
}

bool copyData(int from, const std::string& to) {
    const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (out < 0) return false;
    char buffer[65536];
    bool good = true;
    for (off_t at = 0;;) {
        const ssize_t got = ::pread(from, buffer, sizeof buffer, at);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            good = got == 0;
            break;
        }
        if (::write(out, buffer, static_cast<std::size_t>(got)) != got) {
            good = false;
            break;
        }
        at += got;
    }
    ::close(out);
    return good;
}

// The data of a file open as `fd`, read through `fd` itself where it allows reading: closing
// another descriptor of the file would drop the POSIX locks the process holds on it (SQLite's
// on a database). A descriptor open for writing only is read through a new one.
bool copyOpenFile(int fd, const std::string& to) {
    if ((::fcntl(fd, F_GETFL) & O_ACCMODE) != O_WRONLY) return copyData(fd, to);
    const int reader =
        ::open(("/proc/self/fd/" + std::to_string(fd)).c_str(), O_RDONLY | O_CLOEXEC);
    const bool copied = reader >= 0 && copyData(reader, to);
    if (reader >= 0) ::close(reader);
    return copied;
}

bool makeEmptyFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

bool copyFile(const std::string& from, const std::string& to) {
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return false;
    const bool copied = copyData(in, to);
    ::close(in);
    return copied;
}

// The regular files of the folder, as a listing would keep them.
std::vector<Entry> folderEntries(const std::string& folder) {
    std::vector<Entry> entries;
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) return entries;
    while (const dirent* item = ::readdir(dir)) {
        const std::string name = item->d_name;
        struct stat info {};
        if (name == "." || name == ".." || ::lstat((folder + "/" + name).c_str(), &info) != 0 ||
            !S_ISREG(info.st_mode))
            continue;
        entries.push_back({name, static_cast<unsigned long long>(info.st_dev),
                           static_cast<unsigned long long>(info.st_ino),
                           static_cast<unsigned>(info.st_mode & 07777)});
    }
    ::closedir(dir);
    return entries;
}

// One entry a line: "DEVICE INODE MODE NAME" (names of the folder hold no line end).
bool writeListing(const std::vector<Entry>& entries, const std::string& to) {
    std::string text;
    for (const Entry& entry : entries)
        text += std::to_string(entry.device) + " " + std::to_string(entry.inode) + " " +
                std::to_string(entry.mode) + " " + entry.name + "\n";
    const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (out < 0) return false;
    const bool written =
        ::write(out, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(out);
    return written;
}

std::vector<Entry> readListing(const std::string& from) {
    std::vector<Entry> entries;
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return entries;
    std::string text;
    char buffer[4096];
    for (ssize_t got; (got = ::read(in, buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(got));
    ::close(in);
    for (std::size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos;
         start = end + 1) {
        const std::string line = text.substr(start, end - start);
        Entry entry;
        int nameAt = 0;
        if (std::sscanf(line.c_str(), "%llu %llu %u %n", &entry.device, &entry.inode, &entry.mode,
                        &nameAt) == 3) {
            entry.name = line.substr(static_cast<std::size_t>(nameAt));
            entries.push_back(entry);
        }
    }
    return entries;
}

}  // namespace

int syncStarting(const Image& image, int fd) {
    const std::string folder = realFolder(image.folder);
    struct stat info {
    }, folderInfo{};
    if (folder.empty() || ::fstat(fd, &info) != 0 || ::stat(folder.c_str(), &folderInfo) != 0)
        return 0;
    const bool isFolder = S_ISDIR(info.st_mode) && info.st_dev == folderInfo.st_dev &&
                          info.st_ino == folderInfo.st_ino;
    const bool isFile = S_ISREG(info.st_mode) && folderOfDescriptor(fd) == folder;
    if (!isFolder && !isFile) return 0;
    const int lock = ::open((image.state + "/lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lock < 0) return 0;
    while (::flock(lock, LOCK_EX) != 0 && errno == EINTR) {}
    pending.lock = lock;
    pending.copy = image.state + "/pending";
    pending.target = isFolder ? listingPath(image)
                              : contentPath(image, static_cast<unsigned long long>(info.st_dev),
                                            static_cast<unsigned long long>(info.st_ino));
    const bool copied = isFolder ? writeListing(folderEntries(folder), pending.copy)
                                 : copyOpenFile(fd, pending.copy);
    if (!copied) pending.target.clear();  // an image that cannot be taken keeps the old one
    return 1;
}

void syncDone(const Image&, int token, bool synced) {
    if (token == 0) return;
    if (synced && !pending.target.empty())
        ::rename(pending.copy.c_str(), pending.target.c_str());
    else
        ::unlink(pending.copy.c_str());
    // The next sync may take the lock, and `pending` with it, as soon as it is closed.
    ::close(std::exchange(pending.lock, -1));
}

bool takeBaseline(const Image& image, std::string& cause) {
    const std::vector<Entry> entries = folderEntries(image.folder);
    for (const Entry& entry : entries) {
        if (!copyFile(image.folder + "/" + entry.name,
                      contentPath(image, entry.device, entry.inode))) {
            cause = "cannot copy " + entry.name + ": " + std::strerror(errno);
            return false;
        }
    }
    if (writeListing(entries, listingPath(image))) return true;
    cause = "cannot write the listing: " + std::string(std::strerror(errno));
    return false;
}

bool cut(const Image& image, std::string& cause) {
    const std::vector<Entry> durable = readListing(listingPath(image));
    DIR* dir = ::opendir(image.folder.c_str());
    if (dir == nullptr) {
        cause = image.folder + ": " + std::strerror(errno);
        return false;
    }
    std::vector<std::string> present;
    while (const dirent* item = ::readdir(dir)) {
        const std::string name = item->d_name;
        struct stat info {};
        if (name != "." && name != ".." &&
            ::lstat((image.folder + "/" + name).c_str(), &info) == 0 && !S_ISDIR(info.st_mode))
            present.push_back(name);
    }
    ::closedir(dir);
    for (const std::string& name : present) ::unlink((image.folder + "/" + name).c_str());
    for (const Entry& entry : durable) {
        const std::string path = image.folder + "/" + entry.name;
        const std::string content = contentPath(image, entry.device, entry.inode);
        struct stat kept {};
        const bool made = ::stat(content.c_str(), &kept) == 0
                              ? copyFile(content, path)
                              : makeEmptyFile(path);  // its entry synced, its data never
        if (!made || ::chmod(path.c_str(), entry.mode) != 0) {
            cause = "cannot put back " + entry.name + ": " + std::strerror(errno);
            return false;
        }
    }
    return true;
}

}  // namespace powercut
