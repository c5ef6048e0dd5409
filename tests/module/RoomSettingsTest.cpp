// The room settings beside the given options: each room's answer rule (exact by default,
// lenient when set), the fresh draw (no repeat within half the room, also across a restart),
// older message files without the settings, and values the module does not know.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>

#include "platform/host/QuestionAlternates.h"
#include "tests/module/QuizBoard.h"

namespace quiztest {
namespace {

// Room 0 only.
std::map<int, std::string> oneRoom(std::map<int, std::string> more = {}) {
    std::map<int, std::string> options = {{13, "Music"}, {16, ""}, {19, ""}, {22, ""}, {25, ""}};
    for (auto& [number, value] : more) options[number] = value;
    return options;
}

// The numbers of the messages a player gets for a line typed while the question is open.
std::vector<int> answerReply(std::map<int, std::string> options, const std::string& line) {
    QuizBoard board(oneRoom(std::move(options)));
    board.host.addQuestions(0, {{"Which band released Abbey Road?", "The Beatles"}});
    board.start();
    board.toRoom(0, 0);
    board.tick();
    board.host.discard();
    return testhost::numbers(board.reply(0, line));
}

const std::vector<int> RIGHT = {71};
const std::vector<int> TALK = {73};

// Each line judged by the exact rule (the default) and by the lenient rule of room 0.
TEST(Settings, AnswerRules) {
    const struct {
        const char* line;
        std::vector<int> exact;
        std::vector<int> lenient;
    } cases[] = {
        {"the beatles", RIGHT, RIGHT}, {"Beatles", TALK, RIGHT},
        {"the beatels", TALK, RIGHT},  {"beatle", TALK, TALK},
        {"The Beatles!", TALK, RIGHT}, {"the rolling stones", TALK, TALK},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(answerReply({}, c.line), c.exact) << "exact: " << c.line;
        EXPECT_EQ(answerReply({{121, "lenient"}}, c.line), c.lenient) << "lenient: " << c.line;
        EXPECT_EQ(answerReply({{122, "lenient"}}, c.line), c.exact)
            << "another room's rule: " << c.line;
    }
}

// The messages a player gets for a line typed while question 1 of room 0 is open, with
// `alternates` kept for it beside the question file as an import keeps them (with the texts
// `keptQuestion` and the record's answer).
std::vector<int> alternateReply(const char* rule, const std::string& keptQuestion,
                                const std::string& line) {
    QuizBoard board(oneRoom({{121, rule}}));
    board.host.addQuestions(0, {{"Which band released Abbey Road?", "The Beatles"}});
    std::string cause;
    alternates::AlternatesFile* file =
        alternates::openAlternatesFile(board.path(alternates::ALTERNATES_FILE_NAME), true, cause);
    EXPECT_NE(file, nullptr) << cause;
    EXPECT_TRUE(alternates::storeAlternates(
        file, 0, {{1, keptQuestion, "The Beatles", {"Fab Four", "The Quarrymen"}}}, cause))
        << cause;
    alternates::closeAlternatesFile(file);
    board.start();
    board.toRoom(0, 0);
    board.tick();
    board.host.discard();
    return testhost::numbers(board.reply(0, line));
}

// Other answers a pack accepted count in a lenient room only, under the lenient rule, and only
// while the question still reads as it did when they were kept.
TEST(Settings, AlternateAnswers) {
    const std::string asked = "Which band released Abbey Road?";
    const struct {
        const char* rule;
        std::string keptQuestion;
        const char* line;
        std::vector<int> reply;
    } cases[] = {
        {"lenient", asked, "fab four", RIGHT},
        {"lenient", asked, "the quarrymen!", RIGHT},
        {"lenient", asked, "the quarymen", RIGHT},  // a typo is forgiven as in the answer
        {"lenient", asked, "four", TALK},
        {"lenient", asked, "the beatles", RIGHT},
        {"lenient", asked, "the rolling stones", TALK},
        {"exact", asked, "Fab Four", TALK},
        {"exact", asked, "the beatles", RIGHT},
        {"lenient", "Which band released Let It Be?", "fab four", TALK},
    };
    for (const auto& c : cases)
        EXPECT_EQ(alternateReply(c.rule, c.keptQuestion, c.line), c.reply)
            << c.rule << ": " << c.line << " (kept for: " << c.keptQuestion << ")";
}

// The number of each question put (message 82) over `draws` questions ended by "force".
std::vector<int> forcedDraws(QuizBoard& board, int draws) {
    std::vector<int> numbers;
    for (int i = 0; i < draws; ++i) {
        board.tick();
        for (const Msg& put : only(board.got(0), 82)) numbers.push_back(std::stoi(put.args.at(0)));
        board.reply(0, "force");
    }
    return numbers;
}

std::vector<std::pair<std::string, std::string>> questions(int count) {
    std::vector<std::pair<std::string, std::string>> list;
    for (int i = 1; i <= count; ++i)
        list.emplace_back("Question " + std::to_string(i) + "?", "A" + std::to_string(i));
    return list;
}

// The fresh draw has no repeat within half the room, and reaches every question.
TEST(Settings, FreshNoRepeat) {
    QuizBoard board(oneRoom({{120, "fresh"}}));
    board.host.addQuestions(0, questions(7));
    board.start();
    board.toRoom(0, 0);
    const std::vector<int> drawn = forcedDraws(board, 40);
    ASSERT_EQ(drawn.size(), 40u);
    for (std::size_t i = 1; i < drawn.size(); ++i)
        for (std::size_t back = 1; back <= 3 && back <= i; ++back)
            EXPECT_NE(drawn[i], drawn[i - back]) << "draw " << i;
    EXPECT_EQ(std::set<int>(drawn.begin(), drawn.end()).size(), 7u);
}

// A room of 4 has a window of 2: after a restart, the first question is none of the two put
// before it, which the clock's same seed would otherwise draw again.
TEST(Settings, FreshAfterRestart) {
    for (const char* mode : {"random", "fresh"}) {
        QuizBoard board(oneRoom({{120, mode}}));
        board.host.addQuestions(0, questions(4));
        board.start();
        board.toRoom(0, 0);
        const std::vector<int> before = forcedDraws(board, 2);
        board.host.shutdown();
        board.start();
        board.toRoom(0, 0);
        const std::vector<int> after = forcedDraws(board, 1);
        ASSERT_EQ(before.size(), 2u);
        ASSERT_EQ(after.size(), 1u);
        const bool repeats = after[0] == before[0] || after[0] == before[1];
        EXPECT_EQ(repeats, std::string(mode) == "random") << mode << ": " << after[0];
    }
}

std::string shippedFileWithoutSettings() {
    std::ifstream in(QZMOOT_MCV_PATH, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    const std::regex settingLine("^(120 DRAWMODE|12[1-9] ANSRULE|130 ANSRULE).*\\n",
                                 std::regex::multiline);
    return std::regex_replace(text.str(), settingLine, "");
}

// A message file without the settings starts with the defaults.
TEST(Settings, OlderFileDefaults) {
    testhost::Options options = quizOptions(oneRoom());
    options.messageFile = testhost::MessageFileChoice::Custom;
    options.customMessageFile = shippedFileWithoutSettings();
    ASSERT_EQ(options.customMessageFile.find("DRAWMODE"), std::string::npos);
    ASSERT_EQ(options.customMessageFile.find("ANSRULE"), std::string::npos);
    testhost::TestHost host(options);
    host.addQuestions(0, {{"Which band released Abbey Road?", "The Beatles"}});
    host.start();
    host.logon(0, "u0");
    host.enter(0);
    host.type(0, "0");
    host.advance(20);
    host.discard();
    host.type(0, "Beatles");
    const std::string talk = host.raw(0);
    EXPECT_EQ(talk.find("You win"), std::string::npos) << talk;
    host.type(0, "the beatles");
    const std::string right = host.raw(0);
    EXPECT_NE(right.find("You win"), std::string::npos) << right;
}

// Words the module does not know stop start-up, naming the option.
TEST(Settings, UnknownWords) {
    for (const auto& [option, value] :
         std::vector<std::pair<int, std::string>>{{120, "sometimes"}, {121, "loose"}, {130, ""}}) {
        QuizBoard board(oneRoom({{option, value}}));
        try {
            board.start();
            ADD_FAILURE() << option << " " << value << " was taken";
        } catch (const testhost::FatalError& fatal) {
            EXPECT_NE(std::string(fatal.what()).find("Option " + std::to_string(option)),
                      std::string::npos)
                << fatal.what();
        }
    }
}

}  // namespace
}  // namespace quiztest
