// The descriptor check of the board's start.
#include "board/net/DescriptorLimit.h"

#include <sys/resource.h>

#include <algorithm>

namespace server {

namespace {

// Compares the descriptors a configuration needs with the process's limit, raises the soft limit
// where it falls short, and words the refusal when the hard limit is too low. The check and the
// advice in the refusal use the same formula.
int perCaller(bool ssh) {
    return ssh ? 2 : 1;
}

}  // namespace

int descriptorsNeeded(int channels, int ioThreads, bool ssh) {
    constexpr int PER_EVENT_LOOP = 3;  // its epoll, its wake-up and its timer descriptors
    return perCaller(ssh) * channels + PER_EVENT_LOOP * (ioThreads + 1) +
           DOOR_CONNECTIONS_WITHOUT_CHANNEL + RESERVED_DESCRIPTORS;
}

bool fitDescriptorLimit(int channels, int ioThreads, bool ssh, std::string& cause) {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return true;  // nothing known to check against
    const auto needed = static_cast<rlim_t>(descriptorsNeeded(channels, ioThreads, ssh));
    if (limit.rlim_cur < needed) {
        limit.rlim_cur = std::min(needed, limit.rlim_max);
        setrlimit(RLIMIT_NOFILE, &limit);
    }
    if (limit.rlim_max >= needed) return true;
    // With zero channels the formula gives the fixed cost alone. For ioThreads = 2 that is 3 * 3 +
    // 64 + 128 = 201, so a hard limit of 1024 with SSH leaves (1024 - 201) / 2 = 411 channels.
    const long most =
        (static_cast<long>(limit.rlim_max) - descriptorsNeeded(0, ioThreads, ssh)) / perCaller(ssh);
    const std::string perSsh = ssh ? " (an SSH caller holds two)" : "";
    cause = "channels = " + std::to_string(channels) + " needs " + std::to_string(needed) +
            " file descriptors" + perSsh + ", but this process may open at most " +
            std::to_string(limit.rlim_max) + " (ulimit -Hn): lower channels to " +
            std::to_string(std::max(0L, most)) +
            " or less, or raise the limit (ulimit -n, or LimitNOFILE= in a systemd unit)";
    return false;
}

}  // namespace server
