// Telling a board's data directory by its settings file.
#include "board/DataDirectory.h"

#include <filesystem>

namespace server {

bool isBoardDirectory(const std::string& dir) {
    return std::filesystem::exists(std::filesystem::path(dir) / CONFIG_FILE);
}

bool isBoardDirectory(const std::string& dir, std::string& cause) {
    if (isBoardDirectory(dir)) return true;
    cause = dir + " is not a board's data directory (no " + CONFIG_FILE +
            "; make one with bbshost init)";
    return false;
}

}  // namespace server
