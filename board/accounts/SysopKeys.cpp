// The sysop's keys from the module's message file.
#include "board/accounts/SysopKeys.h"

#include <map>

#include "board/accounts/AccountStore.h"
#include "platform/host/HostCore.h"
#include "records/MessageTable.h"
#include "records/QuizFiles.h"

namespace server {

bool sysopKeysFromMessageFile(const std::string& path, std::vector<std::string>& keys,
                              std::string& cause) {
    std::map<int, std::string> texts;
    if (!host::readMessageFileTexts(path, texts, cause)) return false;
    std::vector<int16_t> numbers = {OPT_SYSOP_KEY};
    for (int room = 0; room < ROOM_COUNT; ++room)
        numbers.push_back(static_cast<int16_t>(OPT_ROOM_KEY_0 + OPTIONS_PER_ROOM * room));
    std::string list;
    bool sysopKeyNamed = false;
    for (int16_t number : numbers) {
        auto text = texts.find(number);
        if (text == texts.end()) {
            cause = path + ": option " + std::to_string(number) +
                    " (a key name) is missing or not a text";
            return false;
        }
        list += text->second + ",";
        if (number == OPT_SYSOP_KEY)
            sysopKeyNamed = text->second.find_first_not_of(' ') != std::string::npos;
    }
    std::string why;
    if (!parseKeyList(list, keys, why)) {
        cause = path + ": " + why;
        return false;
    }
    if (!sysopKeyNamed) {
        cause = path + ": option " + std::to_string(OPT_SYSOP_KEY) +
                " names no sysop key (an empty key would be held by every caller)";
        return false;
    }
    return true;
}

}  // namespace server
