// The running executable's path, read from /proc/self/exe, the folders of its companions, and
// commands that name it.
#include "board/ProgramFolder.h"

#include <unistd.h>

#include <climits>
#include <filesystem>

namespace server {

std::string programPath() {
    char path[PATH_MAX];
    ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) return std::string();
    return std::string(path, static_cast<size_t>(length));
}

std::string programFolder() {
    const std::string file = programPath();
    if (file.empty()) return file;
    size_t slash = file.rfind('/');
    return slash == std::string::npos || slash == 0 ? std::string("/") : file.substr(0, slash);
}

CompanionFolders companionFoldersOf(const std::string& folder) {
    // The installed layout relative to the programs' folder, as the install rules lay it out
    // (CMakeLists.txt gives both).
    if (folder.empty()) return {folder, folder, folder};
    const std::filesystem::path bin(folder);
    const std::filesystem::path shared = (bin / QZ_SHARED_FROM_PROGRAMS).lexically_normal();
    std::error_code ignored;
    if (!std::filesystem::is_directory(shared, ignored)) return {folder, folder, folder};
    const std::filesystem::path modules = (bin / QZ_MODULES_FROM_PROGRAMS).lexically_normal();
    return {folder, modules.string(), shared.string()};
}

CompanionFolders companionFolders() {
    return companionFoldersOf(programFolder());
}

std::string shellWord(const std::string& text) {
    constexpr const char* PLAIN =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789/._-+=:,@%";
    if (!text.empty() && text.find_first_not_of(PLAIN) == std::string::npos) return text;
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

std::string programCommand(const std::string& arguments) {
    const std::string path = programPath();
    return (path.empty() ? std::string("bbshost") : shellWord(path)) + " " + arguments;
}

}  // namespace server
