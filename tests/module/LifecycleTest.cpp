// Start-up, the game table, the logon notice, the hang-up announcement and the console lines.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/host/HostCore.h"
#include "tests/module/QuizBoard.h"

namespace quiztest {
namespace {

// Rooms 0, 1 and 3 named, 2 and 4 left empty.
const std::map<int, std::string> ROOMS_0_1_3 = {{13, "Alpha"},  {14, "First"}, {16, "Beta"},
                                                {17, "Second"}, {19, ""},      {22, "Delta"},
                                                {23, "Fourth"}, {25, ""}};

// Game count counts names not the highest number.
TEST(Lifecycle, CountsNamedRooms) {
    QuizBoard board(ROOMS_0_1_3);
    board.host.addQuestions(3, {{"Q?", "A"}});
    board.start();
    board.host.logon(0, "u0");
    board.host.enter(0);
    EXPECT_EQ(board.got(0), (std::vector<Msg>{msg(48), msg(49, {"0", "Alpha", "0", "First"}),
                                              msg(49, {"1", "Beta", "0", "Second"}),
                                              msg(50, {"2", "", "0", ""}), msg(52)}));
    // Room 3 is configured and enabled, yet beyond gameCount; room 2 is not configured.
    for (const char* room : {"3", "2"}) {
        const std::vector<int> got = testhost::numbers(board.reply(0, room));
        ASSERT_FALSE(got.empty());
        EXPECT_EQ(got.front(), 64) << "room " << room;
        EXPECT_EQ(got.back(), 52) << "room " << room;
    }
    EXPECT_TRUE(board.numbersGot(1).empty());
}

// No room named refuses every room and the timer keeps running.
TEST(Lifecycle, NoNamedRoom) {
    std::map<int, std::string> none;
    for (int g = 0; g < 10; ++g) none[13 + 3 * g] = "";
    QuizBoard board(none);
    board.start();
    board.host.logon(0, "u0");
    board.host.enter(0);
    EXPECT_EQ(board.numbersGot(0), (std::vector<int>{48, 52}));
    EXPECT_EQ(testhost::numbers(board.reply(0, "0")), (std::vector<int>{64, 48, 52}));
    board.tick(3);
    EXPECT_TRUE(board.got(0).empty());
}

TEST(Lifecycle, LogonNoticeOption43) {
    const struct {
        const char* option;
        std::vector<Msg> expected;
    } cases[] = {{"YES", {msg(45)}}, {"NO", {}}};
    for (const auto& c : cases) {
        QuizBoard board({{43, c.option}});
        board.start();
        board.host.logon(3, "u3");
        EXPECT_EQ(board.got(3), c.expected) << c.option;
    }
}

// Hangup inside the module is announced to players only.
TEST(Lifecycle, HangupToldToPlayers) {
    QuizBoard board;
    board.start();
    board.toRoom(0, 0);
    board.toRoom(1, 1);
    board.toMenu(2);
    board.toMenu(3);
    board.host.logon(4, "u4");  // at the board menu, outside the module
    board.host.discard();

    board.host.hangup(3);  // dropped in the main menu
    EXPECT_EQ(board.got(0), std::vector<Msg>{msg(107, {"u3"})});
    EXPECT_EQ(board.got(1), std::vector<Msg>{msg(107, {"u3"})});
    EXPECT_TRUE(board.got(2).empty());
    EXPECT_TRUE(board.got(4).empty());

    board.host.hangup(4);  // never entered the module
    for (int c = 0; c < 4; ++c) EXPECT_TRUE(board.got(c).empty()) << c;
}

// Console shows the active line and a notice.
TEST(Lifecycle, ConsoleActiveLine) {
    QuizBoard board;
    board.start();
    const std::vector<std::string> console = board.host.console();
    const auto active = std::find(console.begin(), console.end(), "Quizmoot Active");
    ASSERT_NE(active, console.end());
    ASSERT_NE(active + 1, console.end());
    EXPECT_FALSE((active + 1)->empty());
}

// Option texts longer than their fields are cut.
TEST(Lifecycle, LongOptionTextsCut) {
    const std::string longName(20, 'N'), longDescription(40, 'D'), longKey(20, 'K');
    QuizBoard board({{13, longName}, {14, longDescription}, {15, longKey}});
    board.start();
    board.host.logon(0, "u0", {longKey.substr(0, 14)});
    board.host.enter(0);
    const std::vector<Msg> lines = only(board.got(0), 49);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(),
              msg(49, {"0", longName.substr(0, 14), "0", longDescription.substr(0, 29)}));
}

// Missing player file stops start-up with its name.
TEST(Lifecycle, MissingPlayerFile) {
    testhost::Options options;
    options.createFiles = false;  // no question files either: those only leave rooms without a file
    testhost::TestHost host(options);
    try {
        host.start();
        FAIL() << "start-up went on without the player file";
    } catch (const testhost::FatalError& error) {
        EXPECT_NE(std::string(error.what()).find("QZMOOTPL.DAT"), std::string::npos)
            << error.what();
    }
}

// Module name comes from the definition file.
TEST(Lifecycle, NameFromMdf) {
    QuizBoard board;
    board.start();
    EXPECT_STREQ(host::moduleName(board.host.moduleNumber()), "Quizmoot");
}

}  // namespace
}  // namespace quiztest
