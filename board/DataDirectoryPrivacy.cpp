// Finding the parts of a data directory that other users can reach: see DataDirectoryPrivacy.h.
#include "board/DataDirectoryPrivacy.h"

#include <filesystem>
#include <system_error>

#include "board/ProgramFolder.h"

namespace fs = std::filesystem;

namespace server {
namespace {

constexpr fs::perms NOT_THE_OWNER = fs::perms::group_all | fs::perms::others_all;
// A group that may only pass through the directory reaches none of its files (they are the
// owner's alone) but the door socket, through which doors of other boards reach the board
// (docs/door.md).
constexpr fs::perms DIRECTORY_NOT_THE_OWNER = NOT_THE_OWNER & ~fs::perms::group_exec;
constexpr std::size_t NAMES_SHOWN = 4;

bool reachableByOthers(const fs::file_status& status, fs::perms notTheOwner = NOT_THE_OWNER) {
    return (status.permissions() & notTheOwner) != fs::perms::none;
}

}  // namespace

std::vector<std::string> openToOthers(const std::string& directory) {
    std::vector<std::string> open;
    std::error_code error;
    if (reachableByOthers(fs::status(directory, error), DIRECTORY_NOT_THE_OWNER) && !error)
        open.emplace_back(".");
    for (const fs::directory_entry& entry : fs::directory_iterator(directory, error)) {
        const fs::file_status status = entry.symlink_status(error);
        if (!error && fs::is_regular_file(status) && reachableByOthers(status))
            open.push_back(entry.path().filename().string());
    }
    return open;
}

std::string openToOthersWarning(const std::string& directory,
                                const std::vector<std::string>& open) {
    if (open.empty()) return {};
    std::string names;
    for (std::size_t i = 0; i < open.size() && i < NAMES_SHOWN; ++i)
        names += (i > 0 ? ", " : "") + (open[i] == "." ? "the directory" : open[i]);
    if (open.size() > NAMES_SHOWN)
        names += " and " + std::to_string(open.size() - NAMES_SHOWN) + " more";
    return "warning: other users of this machine can reach " + directory + " (" + names +
           "): answers, scores and password hashes; make it the board's alone with: chmod -R go= " +
           shellWord(directory);
}

}  // namespace server
