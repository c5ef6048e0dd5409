// A stop asked for while hang-ups wait in the board's loop (thousands of callers gone at once,
// each announced to its room by the module's hang-up routine) comes before them: the callers
// still on are told goodbye, and the hang-ups still waiting announce nothing to them. In-process
// with TSTMOD, whose "announce" makes a caller's hang-up be told to the module's other callers.
#include "SessionRig.h"

#include "platform/host/HostCore.h"

#include <gtest/gtest.h>

namespace servertest {
namespace {

constexpr int CALLERS = 6;
constexpr int HANGING_UP = 4;

class StopHangups : public testing::Test {
protected:
    StopHangups() {
        for (int i = 0; i < CALLERS; ++i) {
            const std::string userId = "caller" + std::to_string(i);
            rig_.addAccount(userId, userId + "-password");
            auto caller = rig_.call("127.0.0." + std::to_string(i + 1));
            EXPECT_TRUE(rig_.login(*caller, userId, userId + "-password"));
            rig_.typeLine(*caller, "1");
            rig_.typeLine(*caller, "announce");
            caller->take();
            callers_.push_back(caller);
        }
    }

    SessionRig rig_;
    std::vector<std::shared_ptr<TestConnection>> callers_;
};

// Without a stop each hang-up is told to those still on: what the stop must cut short.
TEST_F(StopHangups, AnnouncedNoStop) {
    callers_[0]->hangUp();
    rig_.settle();
    for (int i = 1; i < CALLERS; ++i) {
        EXPECT_EQ(screenText(callers_[i]->take()), "[left ch=0]\n") << i;
    }
}

TEST_F(StopHangups, StopFirst) {
    for (int i = 0; i < HANGING_UP; ++i) callers_[i]->hangUp();  // reported from the loop, later
    rig_.switchboard().requestStop("SIGTERM");  // as the signal's thread asks, after them
    rig_.settle();
    for (int i = HANGING_UP; i < CALLERS; ++i) {
        EXPECT_EQ(screenText(callers_[i]->take()), "\nThe board is closing down. Goodbye!\n")
            << "caller " << i << " is told, and hears of no hang-up";
        EXPECT_EQ(callers_[i]->endReason(), "board shutdown");
    }
    EXPECT_EQ(host::moduleCount(), 0) << "every hang-up routine and the shutdown ran";
}

}  // namespace
}  // namespace servertest
