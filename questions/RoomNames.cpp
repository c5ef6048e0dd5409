// The room's options read from QZMOOT.MCV with the host's message file reader, which checks the
// file as the board does at start.
#include "questions/RoomNames.h"

#include <filesystem>
#include <map>

#include "platform/host/HostCore.h"
#include "records/MessageTable.h"

namespace packs {

// Reads the message file once and looks up the room's two options by number; roomWarnings then
// turns the result into text without touching the file. The option numbers are set before the
// read, so they are filled in even when it fails.
RoomSettingsText readRoomSettingsText(const std::string& dir, int room) {
    RoomSettingsText settings;
    // Room 4 gives 13 + 3 * 4 = 25 here and 121 + 4 = 125 below; `room` is not range-checked.
    settings.nameOption = OPT_ROOM_NAME_0 + OPTIONS_PER_ROOM * room;
    settings.ruleOption = OPT_ANSWER_RULE_0 + room;
    std::map<int, std::string> texts;
    const std::string path = (std::filesystem::path(dir) / "QZMOOT.MCV").string();
    if (!host::readMessageFileTexts(path, texts, settings.cause)) return settings;
    settings.read = true;
    const auto name = texts.find(settings.nameOption);
    // A missing entry counts as unnamed, just like an empty one.
    settings.named = name != texts.end() && !name->second.empty();
    const auto rule = texts.find(settings.ruleOption);
    // The match is case-sensitive: `Lenient` or a missing entry leaves the room exact.
    settings.lenient = rule != texts.end() && rule->second == "lenient";
    return settings;
}

std::string roomWarnings(const RoomSettingsText& settings, int room, bool withAlternates) {
    const std::string number = std::to_string(room);
    // After a failed read `named` and `lenient` hold only their defaults, so the checks below
    // would report guesses.
    if (!settings.read)
        return "warning: cannot tell whether callers see room " + number + ": " + settings.cause +
               "\n";
    std::string lines;
    if (!settings.named)
        lines += "warning: room " + number + " has no name in QZMOOT.MCV, so callers cannot see " +
                 "it until it is named: give option " + std::to_string(settings.nameOption) +
                 " (GAME" + number + ") a name, for example `" +
                 std::to_string(settings.nameOption) + " GAME" + number +
                 "  text  {Movies}`, and restart the board\n";
    if (withAlternates && !settings.lenient)
        lines += "note: room " + number + " judges answers exactly, so it accepts only each " +
                 "question's own answer; the other answers count once option " +
                 std::to_string(settings.ruleOption) + " (ANSRULE" + number +
                 ") is `lenient` and the board restarted\n";
    return lines;
}

}  // namespace packs
