// The table of bbsload's transports.
#include "bench/board/LoadLinks.h"

namespace load {
namespace {

// Maps a transport name to the function that makes its link, by an exact, case-sensitive scan that
// yields null for an unknown name.
const LinkKind LINK_TABLE[] = {
    {"telnet", &makeTelnetLink}, {"ssh", &makeSshLink}, {"door-hub", &makeDoorHubLink},
    {"web", &makeWebLink},       {"irc", &makeIrcLink},
};

}  // namespace

const LinkKind* findLink(const std::string& name) {
    for (const LinkKind& kind : LINK_TABLE) {
        if (name == kind.name) return &kind;
    }
    return nullptr;
}

}  // namespace load
