// The test host itself: parsing of numbered output, and the real QZMOOT.so started in it with
// the numbered message file, so that module tests can rely on what it reports.
#include <gtest/gtest.h>

#include "tests/testhost/MessageSignatures.h"
#include "tests/testhost/TestHost.h"

namespace {

using testhost::msg;
using testhost::text;

TEST(Numbered, SplitsMessagesAndText) {
    std::string out =
        "\x02"
        "49\x1f"
        "0\x1fGeneral\x1f"
        "12\x1f"
        "Anything\x03"
        "You are the only one\r"
        "\x02"
        "52\x03"
        "\x02"
        "108\x1f"
        "a|b]c\x03"
        "tail \x02"
        "7";
    EXPECT_EQ(
        testhost::parseNumberedOutput(out),
        (std::vector<testhost::Msg>{msg(49, {"0", "General", "12", "Anything"}),
                                    text("You are the only one\r"), msg(52), msg(108, {"a|b]c"}),
                                    text("tail \x02"
                                         "7")}));
    EXPECT_TRUE(testhost::parseNumberedOutput("").empty());
}

// Starts the real module and reports numbered messages.
TEST(TestHost, RunsRealModule) {
    testhost::TestHost board;
    board.addQuestions(0, {{"Capital of France?", "Paris"}});
    board.start();
    ASSERT_FALSE(board.console().empty());
    EXPECT_EQ(board.console()[0], "Quizmoot Active");
    board.logon(1, "alice");
    EXPECT_EQ(board.received(1), (std::vector<testhost::Msg>{msg(45)}));
    EXPECT_TRUE(board.enter(1));
    std::vector<int> menu = testhost::numbers(board.received(1));
    ASSERT_FALSE(menu.empty());
    EXPECT_EQ(menu.front(), 48);
    EXPECT_EQ(menu.back(), 52);
    board.hangup(1);
    EXPECT_EQ(board.moduleOf(1), -1);
}

TEST(TestHost, OverridesReachModule) {
    testhost::TestHost board({.optionValues = {{43, "NO"}}});
    board.start();
    board.logon(0, "bob");
    EXPECT_TRUE(board.received(0).empty());
}

// Option out of bounds stops start-up.
TEST(TestHost, OutOfBoundsStops) {
    testhost::TestHost board({.optionValues = {{5, "61"}}});
    EXPECT_THROW(board.start(), testhost::FatalError);
}

}  // namespace
