// Finding the parts of a data directory that other users can reach: see DataDirectoryPrivacy.h.
#include "platform/server/DataDirectoryPrivacy.h"

#include <filesystem>
#include <system_error>

#include "platform/server/ProgramFolder.h"

namespace fs = std::filesystem;

namespace server {
namespace {

// Lists what in a directory grants any permission to group or others, and words a warning from
// that list. openToOthers() looks at the directory itself and the regular files directly in it,
// and openToOthersWarning() expects its result, where "." stands for the directory.
constexpr fs::perms NOT_THE_OWNER = fs::perms::group_all | fs::perms::others_all;
constexpr std::size_t NAMES_SHOWN = 4;

bool reachableByOthers(const fs::file_status& status) {
    return (status.permissions() & NOT_THE_OWNER) != fs::perms::none;
}

}  // namespace

std::vector<std::string> openToOthers(const std::string& directory) {
    std::vector<std::string> open;
    std::error_code error;
    // The error test is needed because a failed status carries unknown permissions, which have
    // these bits set.
    if (reachableByOthers(fs::status(directory, error)) && !error) open.emplace_back(".");
    for (const fs::directory_entry& entry : fs::directory_iterator(directory, error)) {
        // The link itself is examined, so symbolic links are left out, as are subdirectories.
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
    // With 6 entries, 4 are named and " and 2 more" follows; with 4 nothing is added.
    if (open.size() > NAMES_SHOWN)
        names += " and " + std::to_string(open.size() - NAMES_SHOWN) + " more";
    return "warning: other users of this machine can reach " + directory + " (" + names +
           "): answers, scores and password hashes; make it the board's alone with: chmod -R go= " +
           shellWord(directory);
}

}  // namespace server
