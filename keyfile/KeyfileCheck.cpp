// keyfile check: the layer's checks of a file, with the problems listed.
#include <cstdio>

#include "keyfile/KeyfileCommands.h"
#include "platform/keyed/KeyedFile.h"

namespace keyfile {

int runCheck(const Arguments& arguments) {
    if (arguments.size() != 1) return usageError("check", "give exactly one FILE");
    std::vector<std::string> problems;
    if (keyed::checkFile(arguments[0], problems)) {
        std::printf("%s: ok\n", arguments[0].c_str());
        return EXIT_DONE;
    }
    std::printf("%s: %zu problem%s\n", arguments[0].c_str(), problems.size(),
                problems.size() == 1 ? "" : "s");
    for (const std::string& problem : problems) std::printf("  %s\n", problem.c_str());
    return EXIT_FAILED;
}

}  // namespace keyfile
