// The folder of the running executable, read from /proc/self/exe.
#include "platform/server/ProgramFolder.h"

#include <unistd.h>

#include <climits>

namespace server {

std::string programFolder() {
    char path[PATH_MAX];
    ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) return std::string();
    std::string file(path, static_cast<size_t>(length));
    size_t slash = file.rfind('/');
    return slash == std::string::npos || slash == 0 ? std::string("/") : file.substr(0, slash);
}

}  // namespace server
