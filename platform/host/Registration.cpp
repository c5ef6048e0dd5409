// Module registration: the menu name from a module definition file, the module table, and the
// host's default status routine.
#include <cstring>
#include <fstream>
#include <string>

#include "platform/host/HostState.h"

namespace {

std::string trimmedLine(const std::string& line) {
    std::size_t first = line.find_first_not_of(" \t\r");
    if (first == std::string::npos) return {};
    std::size_t last = line.find_last_not_of(" \t\r");
    return line.substr(first, last - first + 1);
}

// True when the line begins with `field`, regardless of letter case.
bool startsWithField(const std::string& line, const char* field) {
    const std::size_t length = std::strlen(field);
    return line.size() >= length && sameText(line.substr(0, length).c_str(), field) != 0;
}

}  // namespace

const char* moduleNameFromMdf(const char* mdfFileName) {
    std::string& name = host::detail::state().output.mdfName;
    name.clear();
    std::ifstream in(mdfFileName != nullptr ? mdfFileName : "");
    std::string line;
    while (std::getline(in, line)) {
        std::string text = trimmedLine(line);
        if (startsWithField(text, "Name:")) {
            name = trimmedLine(text.substr(5));
            break;
        }
    }
    return name.c_str();
}

int16_t registerModule(ModuleRecord* record) {
    std::vector<ModuleRecord*>& modules = host::detail::state().modules;
    modules.push_back(record);
    return static_cast<int16_t>(modules.size() - 1);
}

// Status changes need nothing of a module here: the board has no status events to pass on.
void defaultStatusRoutine() {}
