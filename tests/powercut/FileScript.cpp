// powercut_files: file operations for the tests of the durable image, run under the sync
// interposer. `powercut_files DIR OPERATION ARGUMENTS ...` runs the operations in order on
// files of DIR and stops at the first that fails (exit status 1; 2 for a word it does not
// know):
//   write NAME TEXT    the file holds TEXT (made, or emptied first)
//   append NAME TEXT   TEXT added at its end
//   sync NAME          fsync of the file          datasync NAME   fdatasync of the file
//   syncfolder         fsync of DIR               rename FROM TO  remove NAME
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

std::string folder;

std::string pathOf(const char* name) {
    return folder + "/" + name;
}

bool writeText(const char* name, const char* text, int flags) {
    const int fd = ::open(pathOf(name).c_str(), O_WRONLY | O_CREAT | flags, 0600);
    if (fd < 0) return false;
    const auto length = static_cast<ssize_t>(std::strlen(text));
    const bool written = ::write(fd, text, static_cast<std::size_t>(length)) == length;
    return ::close(fd) == 0 && written;
}

bool syncPath(const std::string& path, int (*sync)(int)) {
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0) return false;
    const bool synced = sync(fd) == 0;
    return ::close(fd) == 0 && synced;
}

struct Operation {
    const char* word;
    int arguments;
    bool (*run)(char** arguments);
};

const Operation OPERATIONS[] = {
    {"write", 2, [](char** a) { return writeText(a[0], a[1], O_TRUNC); }},
    {"append", 2, [](char** a) { return writeText(a[0], a[1], O_APPEND); }},
    {"sync", 1, [](char** a) { return syncPath(pathOf(a[0]), ::fsync); }},
    {"datasync", 1, [](char** a) { return syncPath(pathOf(a[0]), ::fdatasync); }},
    {"syncfolder", 0, [](char**) { return syncPath(folder, ::fsync); }},
    {"rename", 2,
     [](char** a) { return ::rename(pathOf(a[0]).c_str(), pathOf(a[1]).c_str()) == 0; }},
    {"remove", 1, [](char** a) { return ::unlink(pathOf(a[0]).c_str()) == 0; }},
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    folder = argv[1];
    for (int at = 2; at < argc;) {
        const Operation* found = nullptr;
        for (const Operation& operation : OPERATIONS)
            if (std::strcmp(argv[at], operation.word) == 0) found = &operation;
        if (found == nullptr || at + found->arguments >= argc) {
            std::fprintf(stderr, "powercut_files: cannot read \"%s\"\n", argv[at]);
            return 2;
        }
        if (!found->run(argv + at + 1)) {
            std::perror(argv[at]);
            return 1;
        }
        at += 1 + found->arguments;
    }
    return 0;
}
