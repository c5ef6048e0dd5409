// Channels, users and accounts as modules see them: the served channel, the accounts by
// channel, keys of the served caller and the channel mark.
#include "platform/host/HostState.h"

namespace host::detail {

// Checks channel numbers before they index the per-channel arrays of the host state, and keeps
// currentChannel, currentUser and currentAccount pointing at the same channel. hasKey reads the
// keys of currentChannel, so setCurrentChannel must have selected the caller first.
bool validChannel(int channel) {
    return channel >= 0 && channel < channelCount;
}

void setCurrentChannel(int16_t channel) {
    HostState& s = state();
    currentChannel = validChannel(channel) ? channel : NO_CHANNEL;
    // Without a served channel both pointers rest on entry 0, so they are null only when the
    // arrays are empty.
    std::size_t index = currentChannel == NO_CHANNEL ? 0 : static_cast<std::size_t>(currentChannel);
    currentUser = s.users.empty() ? nullptr : &s.users[index];
    currentAccount = s.accounts.empty() ? nullptr : &s.accounts[index];
}

}  // namespace host::detail

AccountRecord* accountOfChannel(int16_t channel) {
    if (!host::detail::validChannel(channel)) return nullptr;
    return &host::detail::state().accounts[static_cast<std::size_t>(channel)];
}

int16_t hasKey(const char* keyName) {
    // Tested before the channel, so an empty key name gives 1 even where no channel is served.
    if (keyName == nullptr || keyName[0] == '\0') return 1;
    if (!host::detail::validChannel(currentChannel)) return 0;
    for (const std::string& key :
         host::detail::state().keys[static_cast<std::size_t>(currentChannel)])
        if (sameText(key.c_str(), keyName)) return 1;
    return 0;
}

int16_t hasKeyOption(int16_t optionNumber) {
    return hasKey(stringOption(optionNumber));
}

void setChannelMark(int16_t channel, char mark) {
    host::detail::HostState& s = host::detail::state();
    if (!host::detail::validChannel(channel) || s.environment == nullptr) return;
    s.environment->channelMark(channel, mark);
}
