// The start's descriptor check: the soft limit of open files is raised toward the hard one as
// far as the channels need (two descriptors a channel when SSH is served), and a hard limit too
// low for them stops the start with the setting to lower. Each case runs in a child process,
// whose limits it may lower for good.
#include "board/net/DescriptorLimit.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

struct LimitCase {
    const char* what;
    rlim_t soft;
    rlim_t hard;
    int channels;
    bool ssh;
    bool fits;
    rlim_t softAfter;           // the soft limit after the check
    std::string causeContains;  // for a refusal
};

// Lowers the limits, checks, and exits 0 when everything came out as the case says; otherwise
// prints what differed and exits 1.
[[noreturn]] void runCase(const LimitCase& c) {
    rlimit limit{c.soft, c.hard};
    if (setrlimit(RLIMIT_NOFILE, &limit) != 0) std::_Exit(2);
    std::string cause;
    const bool fits = server::fitDescriptorLimit(c.channels, 2, c.ssh, cause);
    getrlimit(RLIMIT_NOFILE, &limit);
    const bool causeRight = fits ? cause.empty() : cause.find(c.causeContains) != std::string::npos;
    if (fits == c.fits && limit.rlim_cur == c.softAfter && causeRight) std::_Exit(0);
    std::fprintf(stderr, "fits %d, soft limit %lu, cause: %s\n", fits,
                 static_cast<unsigned long>(limit.rlim_cur), cause.c_str());
    std::_Exit(1);
}

// The most channels whose descriptors fit under `hard`, found by counting up.
int mostChannels(rlim_t hard, bool ssh) {
    int channels = 0;
    while (static_cast<rlim_t>(server::descriptorsNeeded(channels + 1, 2, ssh)) <= hard) {
        ++channels;
    }
    return channels;
}

TEST(Descriptors, RaisedOrRefused) {
    const rlim_t needFor500 = static_cast<rlim_t>(server::descriptorsNeeded(500, 2, false));
    const rlim_t needFor500Ssh = static_cast<rlim_t>(server::descriptorsNeeded(500, 2, true));
    const std::string mostIn600 = "lower channels to " + std::to_string(mostChannels(600, false));
    const std::string mostIn600Ssh = "lower channels to " + std::to_string(mostChannels(600, true));
    const LimitCase cases[] = {
        {"room enough: left as it is", 4096, 4096, 500, false, true, 4096, ""},
        {"soft too low, hard enough: soft raised to the need", 256, 4096, 500, false, true,
         needFor500, ""},
        {"hard too low: refused with the most that fits", 256, 600, 500, false, false, 600,
         mostIn600 + " or less"},
        {"hard too low: the limit to raise named", 256, 600, 500, false, false, 600, "ulimit -n"},
        {"SSH served: soft raised to two a channel", 256, 4096, 500, true, true, needFor500Ssh, ""},
        {"SSH served: room for one a channel is too little", 256, needFor500, 500, true, false,
         needFor500, "an SSH caller holds two"},
        {"SSH served: the most that fits at two a channel", 256, 600, 500, true, false, 600,
         mostIn600Ssh + " or less"},
    };
    for (const LimitCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EXIT(runCase(c), testing::ExitedWithCode(0), "");
    }
}

}  // namespace
