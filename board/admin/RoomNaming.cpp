// Titles cut to the room slot's limits, and the two room options set through the message
// file's grammar.
#include "board/admin/RoomNaming.h"

#include <filesystem>

#include "board/admin/MessageFileEdit.h"
#include "questions/PackText.h"
#include "questions/RoomNames.h"
#include "records/MessageTable.h"
#include "records/QuizFiles.h"

namespace server {
namespace {

// Board text without control characters and blanks at its ends.
std::string cleanBoardText(const std::string& utf8) {
    std::string board, clean;
    packs::toBoardText(utf8, board);
    // The cast makes bytes from 0x80 up compare as large values; where char is signed they would
    // be negative and be dropped as control characters.
    for (char c : board)
        if (static_cast<unsigned char>(c) >= ' ' && c != 0x7F) clean += c;
    // Trimming comes after the filter, so a blank that stood next to a dropped control character
    // at either end goes too.
    const std::size_t first = clean.find_first_not_of(' ');
    if (first == std::string::npos) return "";
    return clean.substr(first, clean.find_last_not_of(' ') - first + 1);
}

// The text cut at the last blank within `limit` (and then of a dangling "&", ",", ":" or "-"),
// or at `limit` when one word is longer.
std::string cutAtWord(const std::string& text, std::size_t limit) {
    if (text.size() <= limit) return text;
    // The search includes index `limit` itself, so a word ending exactly there stays whole:
    // "Japanese Anime & Manga" at 14 has a blank at 14 and gives "Japanese Anime".
    std::size_t end = text.rfind(' ', limit);
    if (end == std::string::npos || end == 0) return text.substr(0, limit);
    std::string cut = text.substr(0, end);
    // "Science & Nature" at 14 is first cut to "Science &", then loses the "&" and the blank
    // before it.
    while (!cut.empty() && std::string(" &,:-").find(cut.back()) != std::string::npos)
        cut.pop_back();
    return cut.empty() ? text.substr(0, limit) : cut;
}

std::string fitted(const std::string& whole, std::size_t limit) {
    if (whole.size() <= limit) return whole;
    const std::size_t group = whole.find(": ");
    const std::string rest = group == std::string::npos ? whole : whole.substr(group + 2);
    return cutAtWord(rest.empty() ? whole : rest, limit);
}

}  // namespace

RoomTitle roomTitleOf(const std::string& category) {
    const std::string whole = cleanBoardText(category);
    // Each is fitted from the whole name, so only one may lose the group: "Science: Computers" has
    // 18 characters, which gives the name "Computers" and the description "Science: Computers".
    return {fitted(whole, ROOM_NAME_LIMIT), fitted(whole, ROOM_DESCRIPTION_LIMIT)};
}

bool nameUnnamedRoom(const std::string& dir, int room, const RoomTitle& title, bool& named,
                     std::string& cause) {
    named = false;
    const packs::RoomSettingsText settings = packs::readRoomSettingsText(dir, room);
    if (!settings.read) {
        cause = settings.cause;
        return false;
    }
    // A name already set is never overwritten, and an empty title writes nothing; both count as
    // success with `named` left false.
    if (settings.named || title.name.empty()) return true;
    const auto nameOption = static_cast<int16_t>(settings.nameOption);
    const auto descriptionOption =
        static_cast<int16_t>(OPT_ROOM_DESCRIPTION_0 + OPTIONS_PER_ROOM * room);
    const std::string path = (std::filesystem::path(dir) / MESSAGE_FILE_NAME).string();
    named = setMessageTexts(
        path, {{nameOption, title.name}, {descriptionOption, title.description}}, cause);
    return named;
}

std::vector<int> unnamedRoomsBelow(const std::string& dir, int room) {
    std::vector<int> unnamed;
    // A room whose settings cannot be read is passed over, not reported as unnamed.
    for (int below = 0; below < room; ++below)
        if (const packs::RoomSettingsText settings = packs::readRoomSettingsText(dir, below);
            settings.read && !settings.named)
            unnamed.push_back(below);
    return unnamed;
}

}  // namespace server
