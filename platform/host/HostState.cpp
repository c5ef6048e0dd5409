// The host's one context, and the host state variables that modules read by name. The core
// keeps the variables pointing into the context: userTable at its user records, currentUser and
// currentAccount at the served channel's, inputWords into the served line.
#include "platform/host/HostState.h"

int16_t channelCount = 0;
int16_t currentChannel = NO_CHANNEL;
UserRecord* currentUser = nullptr;
UserRecord* userTable = nullptr;
AccountRecord* currentAccount = nullptr;

int16_t otherChannel = 0;
UserRecord* otherUser = nullptr;
AccountRecord* otherAccount = nullptr;

int16_t inputWordCount = 0;
char* inputWords[INPUT_WORD_LIMIT] = {};

namespace host::detail {

HostState& state() {
    static HostState hostState;
    return hostState;
}

}  // namespace host::detail
