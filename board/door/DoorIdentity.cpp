// Door user-IDs: the two name parts, and a number added while the user-ID is in use.
#include "board/door/DoorIdentity.h"

namespace server {
namespace {

// Neither '@' nor '~' passes, so the marks doorUserId adds cannot come from a name.
bool keptAsIs(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '_' || c == '-';
}

}  // namespace

std::string doorNamePart(std::string_view name, size_t limit) {
    std::string part;
    bool space = false;
    for (char c : name) {
        if (c == ' ') {
            space = !part.empty();
        } else if (keptAsIs(c)) {
            // Written only once another kept character follows: "Al & Bo" gives "Al_Bo", and
            // spaces at either end give nothing.
            if (space) part += '_';
            space = false;
            part += c;
        }
    }
    // The cut comes before the trimming because it can itself leave a '_' last. A name of
    // underscores alone ends up empty, which doorUserId replaces.
    if (part.size() > limit) part.resize(limit);
    while (!part.empty() && part.back() == '_') part.pop_back();
    return part;
}

std::string doorUserId(std::string_view alias, std::string_view board, int node,
                       const std::function<bool(const std::string&)>& online) {
    std::string aliasPart = doorNamePart(alias, DOOR_ALIAS_PART_MAX);
    if (aliasPart.empty()) aliasPart = "node" + std::to_string(node);
    std::string boardPart = doorNamePart(board, DOOR_BOARD_PART_MAX);
    if (boardPart.empty()) boardPart = "door";
    std::string userId = aliasPart + "@" + boardPart;
    for (int number = 2; online(userId); ++number) {
        const std::string suffix = "~" + std::to_string(number);
        // The suffix takes its room from the alias: "~2" leaves at most 14 of the 16 characters,
        // "~10" leaves 13, so the user-ID stays within 29.
        userId =
            aliasPart.substr(0, DOOR_ALIAS_PART_MAX - suffix.size()) + suffix + "@" + boardPart;
    }
    return userId;
}

}  // namespace server
