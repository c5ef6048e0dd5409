// Start-up, the game table, the logon notice, the hang-up announcement and the console lines.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/host/HostCore.h"
#include "platform/host/MessageFile.h"
#include "tests/module/QuizBoard.h"
#include "tests/testhost/NumberedMessageFile.h"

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

// The shipped QZMOOT.MCV with one entry changed by `change`, as a whole file for the test host.
testhost::Options realFileWith(void (*change)(MessageFile&)) {
    MessageFile file;
    host::MessageFileError error;
    EXPECT_TRUE(host::loadMessageFile(QZMOOT_MCV_PATH, file, error)) << error.text();
    change(file);
    testhost::Options options;
    options.messageFile = testhost::MessageFileChoice::Custom;
    options.customMessageFile = testhost::writeMessageFile(file);
    return options;
}

// What start-up said when it stopped; empty when the module started.
std::string startUpRefusal(const testhost::Options& options) {
    testhost::TestHost host(options);
    try {
        host.start();
    } catch (const testhost::FatalError& error) {
        return error.what();
    }
    return "";
}

// The file is checked against everything the module reads before the module reads any of it:
// the module's own bounds of each number, the kind of each entry and the arguments of each
// message, each refusal naming the entry and the file's line: a file that does not fit the
// module stops start-up.
TEST(Lifecycle, MisfitFileStops) {
    struct Case {
        const char* what;
        void (*change)(MessageFile&);
        const char* refusal;  // a piece of the refusal; "" when the module starts
    };
    const Case cases[] = {
        {"tick seconds below 5", [](MessageFile& f) { f.entries.at(5).min = 4; },
         "entry 5 (TICKSECS) allows 4 to 60, but the module takes only 5 to 60"},
        {"tick seconds above 60", [](MessageFile& f) { f.entries.at(5).max = 61; },
         "entry 5 (TICKSECS) allows 5 to 61, but the module takes only 5 to 60"},
        {"no hints", [](MessageFile& f) { f.entries.at(6).min = 0; },
         "entry 6 (MAXHINTS) allows 0 to 10, but the module takes only 1 to 10"},
        {"eleven hints", [](MessageFile& f) { f.entries.at(6).max = 11; }, "takes only 1 to 10"},
        {"no points", [](MessageFile& f) { f.entries.at(7).min = 0; }, "takes only 1 to 100"},
        {"101 points", [](MessageFile& f) { f.entries.at(10).max = 101; }, "takes only 1 to 100"},
        {"narrower bounds",
         [](MessageFile& f) {
             f.entries.at(5).min = 10;
             f.entries.at(5).max = 20;
         },
         ""},
        {"force option as text", [](MessageFile& f) { f.entries.at(11).kind = EntryKind::Text; },
         "entry 11 (FORCEOK) is text, but the module reads it as yes"},
        {"a room name as a message",
         [](MessageFile& f) { f.entries.at(22).kind = EntryKind::Message; },
         "entry 22 (GAME3) is msg, but the module reads it as text"},
        {"message 92 missing", [](MessageFile& f) { f.entries.erase(92); },
         "entry 92 (FORCED) is missing (the module needs it as msg)"},
        {"hint without its number", [](MessageFile& f) { f.entries.at(81).value = "Hint: %s %s"; },
         "entry 81 (HINT) has conversions for text, text, but the module passes number, number, "
         "text, text"},
        {"drop notice with a number", [](MessageFile& f) { f.entries.at(107).value = "%s %d"; },
         "entry 107 (HUNGUP) has conversions for text, number, but the module passes text"},
        {"score line without the total", [](MessageFile& f) { f.entries.at(86).value = "%d"; }, ""},
    };
    for (const Case& c : cases) {
        const std::string refusal = startUpRefusal(realFileWith(c.change));
        if (c.refusal[0] == '\0') {
            EXPECT_EQ(refusal, "") << c.what;
            continue;
        }
        EXPECT_EQ(refusal.rfind("Message file error: QZMOOT.MCV", 0), 0u)
            << c.what << ": " << refusal;
        EXPECT_NE(refusal.find(c.refusal), std::string::npos) << c.what << ": " << refusal;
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
