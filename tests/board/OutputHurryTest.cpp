// Which of a caller's output the session lets wait to be gathered with what follows, and which
// it hurries out (Connection::hurry), in-process with TSTMOD: the answer to the caller's own
// typing (echo, its line's reply, prompts) always leaves at once; another caller's talk ending
// in a line end may wait, unless the caller has a partly typed line that must be redrawn, or
// the text ends without a line end, as a prompt does.
#include "SessionRig.h"

#include <gtest/gtest.h>

namespace servertest {
namespace {

using namespace std::chrono_literals;

class Hurry : public testing::Test {
protected:
    Hurry() {
        rig_.addAccount("alice", "alice-password");
        rig_.addAccount("bob", "bob-password");
        alice_ = inModule("alice");
        bob_ = inModule("bob");
    }

    std::shared_ptr<TestConnection> inModule(const std::string& userId) {
        auto caller = rig_.call();
        EXPECT_TRUE(rig_.login(*caller, userId, userId + "-password"));
        rig_.typeLine(*caller, "1");
        caller->take();
        return caller;
    }

    SessionRig rig_;
    std::shared_ptr<TestConnection> alice_;
    std::shared_ptr<TestConnection> bob_;
};

TEST_F(Hurry, AnswersNotTalk) {
    rig_.typeLine(*bob_, "say");
    EXPECT_NE(bob_->take().find("[sent]"), std::string::npos);
    EXPECT_EQ(bob_->unhurried(), "") << "the echo and the reply to bob's own line are hurried";
    EXPECT_EQ(screenText(alice_->take()), "[said ch=1]\n");
    EXPECT_EQ(screenText(alice_->unhurried()), "[said ch=1]\n")
        << "another caller's talk, ending in a line end, may be gathered";

    // Alice's typing answers her at once, and brings what waited along with it.
    alice_->type("ab");
    rig_.settle();
    EXPECT_EQ(alice_->unhurried(), "");
}

TEST_F(Hurry, PartLineRedrawn) {
    alice_->type("half");
    rig_.settle();
    alice_->take();
    rig_.typeLine(*bob_, "say");
    const std::string shown = screenText(alice_->take());
    EXPECT_NE(shown.find("[said ch=1]"), std::string::npos) << shown;
    EXPECT_TRUE(shown.ends_with("half")) << "the partly typed line is redrawn: " << shown;
    EXPECT_EQ(alice_->unhurried(), "") << "talk that interrupts typing leaves with the redraw";
}

TEST_F(Hurry, NoLineEndIsPrompt) {
    rig_.typeLine(*bob_, "timer 1");
    alice_->take();
    rig_.advance(2s);
    const std::string shown = alice_->take();
    EXPECT_NE(shown.find("[timer ch="), std::string::npos) << shown;
    EXPECT_EQ(alice_->unhurried(), "") << "a host text ending without a line end waits for none";
}

}  // namespace
}  // namespace servertest
