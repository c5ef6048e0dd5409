// What a caller is told of a write waits until the write is durable, in-process: a logon's
// board menu waits for the logon time's commit to be synced, with what the caller types
// meanwhile behind it in order; another caller is answered at once; a goodbye waits with the
// held output and the hang-up after it. The syncs are made by the test (keyed::syncCommits)
// where the board's syncer would make them.
#include "SessionRig.h"

#include "platform/keyed/Durability.h"

#include <gtest/gtest.h>

namespace servertest {
namespace {

class DurableOutput : public testing::Test {
protected:
    DurableOutput() : rig_({}, "Test games", server::AccountCommits::Grouped) {
        rig_.addAccount("alice", "alice-password");
        rig_.addAccount("bob", "bob-password");
        rig_.switchboard().holdOutputUntilDurable();
        makeDurable();
    }

    // What the syncer does: the commits noted so far synced, the board told.
    void makeDurable() {
        std::string cause;
        ASSERT_TRUE(keyed::syncCommits(cause)) << cause;
        rig_.switchboard().writesDurable();
        rig_.settle();
    }

    // A caller who has typed the user-ID and password: the logon is recorded, the menu waits.
    std::shared_ptr<TestConnection> loggingOn(const std::string& userId) {
        auto caller = rig_.call();
        rig_.typeLine(*caller, userId);
        rig_.typeLine(*caller, userId + "-password");
        return caller;
    }

    SessionRig rig_;
};

TEST_F(DurableOutput, MenuAfterLogonSync) {
    auto bob = loggingOn("bob");
    makeDurable();
    ASSERT_TRUE(screenText(bob->take()).ends_with(RIG_MENU_PROMPT));

    auto alice = loggingOn("alice");
    EXPECT_FALSE(screenText(alice->received()).ends_with(RIG_MENU_PROMPT));
    rig_.typeLine(*alice, "?");
    rig_.typeLine(*bob, "?");
    EXPECT_NE(screenText(bob->take()).find("Board menu"), std::string::npos)
        << "bob wrote nothing and waits for nobody";
    const std::string waiting = screenText(alice->take());
    EXPECT_EQ(waiting.find("Board menu"), std::string::npos) << waiting;

    makeDurable();
    const std::string shown = screenText(alice->take());
    const size_t menu = shown.find(RIG_MENU_PROMPT);
    const size_t typed = shown.find("?", menu);
    ASSERT_NE(menu, std::string::npos) << shown;
    EXPECT_NE(typed, std::string::npos) << "the line typed meanwhile comes after the menu";
    EXPECT_NE(shown.find("Board menu", typed), std::string::npos) << shown;
}

TEST_F(DurableOutput, GoodbyeWaitsWithIt) {
    auto alice = loggingOn("alice");
    rig_.switchboard().stop("test over");
    rig_.settle();
    EXPECT_FALSE(alice->closedByBoard()) << "the hang-up waits for the held menu";
    makeDurable();
    const std::string shown = screenText(alice->received());
    EXPECT_LT(shown.find(RIG_MENU_PROMPT), shown.find("closing down")) << shown;
    EXPECT_TRUE(alice->closedByBoard());
}

}  // namespace
}  // namespace servertest
