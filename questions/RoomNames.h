// What the game's message file of a board (QZMOOT.MCV in its data directory) says of a room,
// as far as an import needs it: whether callers can see the room (it has a name) and how it
// judges answers (only a lenient room accepts the alternate answers a pack gives).
#pragma once

#include <string>

namespace packs {

struct RoomSettingsText {
    bool read = false;  // the message file could be read; false: `cause` says why
    std::string cause;
    bool named = false;    // the room's name option is not empty
    bool lenient = false;  // the room's answer rule is lenient
    int nameOption = 0;    // the option that names the room (13 + 3 * room)
    int ruleOption = 0;    // the option of its answer rule (121 + room)
};

// The settings of room `room` (0..9) in DIR/QZMOOT.MCV.
RoomSettingsText readRoomSettingsText(const std::string& dir, int room);

// The lines an import prints about the room, each ending with a line end: that callers cannot
// see an unnamed room and how to name it, that alternates count only in a lenient room. Empty
// when there is nothing to say.
std::string roomWarnings(const RoomSettingsText& settings, int room, bool withAlternates);

}  // namespace packs
