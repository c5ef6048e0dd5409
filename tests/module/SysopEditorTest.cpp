// The sysop menu and the online question editor, driven through the in-process test host with
// the real QZMOOT.so: which numbered messages reach the sysop, and what the question files hold
// afterwards, read back through the keyed layer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/host/QuestionAlternates.h"
#include "platform/keyed/KeyedFile.h"
#include "records/QuizFiles.h"
#include "tests/support/TextFieldBytes.h"
#include "tests/testhost/TestHost.h"

namespace {

using testhost::Msg;
using testhost::msg;
using testhost::numbers;
using testhost::TestHost;

constexpr int SYSOP = 0;
constexpr int PLAYER = 1;
constexpr int SECOND_SYSOP = 2;

constexpr int ROOM_ONE = 1;  // holds questions 1 to 12
constexpr int ROOM_TWO = 2;  // holds no question
constexpr int ROOM_ONE_QUESTIONS = 12;

// The sysop menu with three rooms, all enabled: head, three game lines, prompt.
const std::vector<int> SYSOP_MENU = {48, 49, 49, 49, 53};
// The main menu of a holder of the sysop key.
const std::vector<int> SYSOP_MAIN_MENU = {48, 49, 49, 49, 51, 52};

// A question as stored, comparable.
struct StoredQuestion {
    int number;
    std::string question;
    std::string answer;
    bool operator==(const StoredQuestion&) const = default;
};

void PrintTo(const StoredQuestion& q, std::ostream* out) {
    *out << "#" << q.number << " \"" << q.question << "\" / \"" << q.answer << "\"";
}

std::string textOfField(const char* field, std::size_t size) {
    return std::string(field, strnlen(field, size));
}

// Three configured rooms: 0 General, 1 Science, 2 Geography; rooms 3 and 4 of the shipped
// file left unnamed.
testhost::Options threeRooms() {
    testhost::Options options;
    options.optionValues = {{22, ""}, {25, ""}};
    return options;
}

std::vector<std::pair<std::string, std::string>> sampleQuestions(int room, int count) {
    std::vector<std::pair<std::string, std::string>> questions;
    for (int n = 1; n <= count; ++n)
        questions.emplace_back(
            "Room " + std::to_string(room) + " question " + std::to_string(n) + "?",
            "answer " + std::to_string(n));
    return questions;
}

class Sysop : public ::testing::Test {
protected:
    void SetUp() override {
        host.addQuestions(0, sampleQuestions(0, 3));
        host.addQuestions(ROOM_ONE, sampleQuestions(ROOM_ONE, ROOM_ONE_QUESTIONS));
        host.start();
        host.logon(SYSOP, "Sysop", {"SYSOP"});
        host.enter(SYSOP);
        host.type(SYSOP, "S");
        host.discard();
    }

    // Types a line and gives back what reached the channel.
    std::vector<Msg> say(const std::string& line, int channel = SYSOP) {
        host.type(channel, line);
        return host.received(channel);
    }
    std::vector<int> sayNumbers(const std::string& line, int channel = SYSOP) {
        return numbers(say(line, channel));
    }
    void sayAll(const std::vector<std::string>& lines, int channel = SYSOP) {
        for (const std::string& line : lines) host.type(channel, line);
        host.received(channel);
    }

    std::string pathOf(int room) const {
        return (std::filesystem::path(host.folder()) / questionFileName(room)).string();
    }

    // Every record of a room's question file in key order, read through the keyed layer.
    std::vector<StoredQuestion> storedQuestions(int room) const {
        std::vector<StoredQuestion> stored;
        keyed::KeyedFile file = keyed::open(pathOf(room).c_str(), QUESTION_RECORD_LENGTH);
        EXPECT_NE(file, nullptr);
        QuestionRecord record{};
        for (int16_t op = GET_FIRST_OP; keyed::obtain(&record, nullptr, QUESTION_KEY_NUMBER, op);
             op = GET_NEXT_OP)
            stored.push_back({record.number, textOfField(record.question, sizeof record.question),
                              textOfField(record.answer, sizeof record.answer)});
        keyed::close(file);
        return stored;
    }

    // Writes one record straight into a room's file, as a tool outside the module could.
    void insertRecord(int room, int16_t number, const std::string& question,
                      const std::string& answer) {
        keyed::KeyedFile file = keyed::open(pathOf(room).c_str(), QUESTION_RECORD_LENGTH);
        ASSERT_NE(file, nullptr);
        QuestionRecord record{};
        record.number = number;
        std::memcpy(record.question, question.data(),
                    std::min(question.size(), sizeof record.question));
        std::memcpy(record.answer, answer.data(), std::min(answer.size(), sizeof record.answer));
        keyed::insert(&record);
        keyed::close(file);
    }

    // The raw 400 bytes of question `number` of a room's file.
    QuestionRecord rawRecord(int room, int16_t number) const {
        keyed::KeyedFile file = keyed::open(pathOf(room).c_str(), QUESTION_RECORD_LENGTH);
        EXPECT_NE(file, nullptr);
        QuestionRecord record;
        std::memset(&record, 0xEE, sizeof record);
        Le16 key{};
        key = number;
        EXPECT_EQ(keyed::obtain(&record, &key, QUESTION_KEY_NUMBER, GET_EQUAL), 1) << number;
        keyed::close(file);
        return record;
    }

    static constexpr int16_t GET_FIRST_OP = keyed::OP_GET_FIRST;
    static constexpr int16_t GET_NEXT_OP = keyed::OP_GET_NEXT;

    TestHost host{threeRooms()};
};

std::vector<int> concat(std::vector<int> head, const std::vector<int>& tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

std::vector<int> numbersOf(const std::vector<StoredQuestion>& stored) {
    std::vector<int> result;
    for (const StoredQuestion& q : stored) result.push_back(q.number);
    return result;
}

std::vector<int> oneTo(int n) {
    std::vector<int> result;
    for (int i = 1; i <= n; ++i) result.push_back(i);
    return result;
}

// --- Entering the sysop menu --------------------------------------------------------------

// Only holders of the sysop key reach it.
TEST(SysopMenuEntry, NeedsSysopKey) {
    struct Case {
        std::vector<std::string> keys;
        std::vector<int> afterS;
        std::vector<int> afterQuestionMark;  // shows which menu the caller is in now
    };
    const Case cases[] = {
        {{"SYSOP"}, SYSOP_MENU, SYSOP_MENU},
        {{}, {66}, {48, 49, 49, 49, 52}},
        {{"GAMES"}, {66}, {48, 49, 49, 49, 52}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys.empty() ? "no keys" : c.keys[0]);
        TestHost host(threeRooms());
        host.start();
        host.logon(SYSOP, "Caller", c.keys);
        host.enter(SYSOP);
        host.discard();
        host.type(SYSOP, "S");
        EXPECT_EQ(numbers(host.received(SYSOP)), c.afterS);
        host.type(SYSOP, "?");
        EXPECT_EQ(numbers(host.received(SYSOP)), c.afterQuestionMark);
    }
}

// Menu shows every room with its question count.
TEST_F(Sysop, MenuShowsQuestionCounts) {
    const std::vector<Msg> menu = say("?");
    EXPECT_EQ(menu, (std::vector<Msg>{
                        msg(48), msg(49, {"0", "General", "3", "Anything goes"}),
                        msg(49, {"1", "Science", "12", "Physics, chemistry, biology"}),
                        msg(49, {"2", "Geography", "0", "Countries, capitals, rivers"}), msg(53)}));
}

// --- The menu's command characters -----------------------------------------------------------

// Command characters lead to their prompts.
TEST_F(Sysop, CommandsLeadToPrompts) {
    struct Case {
        const char* line;
        std::vector<Msg> expected;
        std::vector<int> afterEmptyLine;  // the prompt the caller is left at
        const char* leave;                // a line that leads from that prompt to the sysop menu
        std::vector<int> afterLeave;
    };
    const Case cases[] = {
        {"A", {msg(56, {"2"})}, {56}, "x", SYSOP_MENU},
        {"D", {msg(54, {"2"})}, {54}, "9", concat({63}, SYSOP_MENU)},
        {"e", {msg(55, {"2"})}, {55}, "9", concat({63}, SYSOP_MENU)},
        {"M", {msg(57, {"2"})}, {57}, "x", SYSOP_MENU},
        {"AD", {msg(56, {"2"}), msg(54, {"2"})}, {54}, "9", concat({63}, SYSOP_MENU)},
        {"M A", {msg(57, {"2"}), msg(56, {"2"})}, {56}, "x", SYSOP_MENU},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(say(c.line), c.expected);
        EXPECT_EQ(sayNumbers(""), c.afterEmptyLine);
        EXPECT_EQ(sayNumbers(c.leave), c.afterLeave);
    }
}

// Other characters and empty lines show the menu again.
TEST_F(Sysop, OtherInputShowsMenu) {
    for (const char* line : {"", "?", "Q", "7", "%"}) {
        SCOPED_TRACE(line);
        EXPECT_EQ(sayNumbers(line), SYSOP_MENU);
    }
}

// X returns to the main menu and further characters are still sysop commands.
TEST_F(Sysop, XReturnsToMainMenu) {
    EXPECT_EQ(sayNumbers("X"), SYSOP_MAIN_MENU);
    EXPECT_EQ(sayNumbers("S"), SYSOP_MENU);
    EXPECT_EQ(sayNumbers("XS"), concat(SYSOP_MAIN_MENU, SYSOP_MENU));
}

// --- Disabling and enabling ----------------------------------------------------------------

TEST_F(Sysop, DisableAndEnableRoomZero) {
    struct Step {
        const char* line;
        std::vector<int> expected;
    };
    const Step steps[] = {
        {"D", {54}}, {"0", {61, 48, 50, 49, 49, 53}}, {"D", {54}}, {"0", {59, 48, 50, 49, 49, 53}},
        {"E", {55}}, {"0", {62, 48, 49, 49, 49, 53}}, {"E", {55}}, {"0", {60, 48, 49, 49, 49, 53}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.line);
        EXPECT_EQ(sayNumbers(step.line), step.expected);
    }
}

// Disabled room name is reported and players are refused.
TEST_F(Sysop, DisabledRoomRefused) {
    host.logon(PLAYER, "Player", {});
    host.enter(PLAYER);
    host.discard();
    sayAll({"D"});
    const std::vector<Msg> reply = say("1");
    ASSERT_FALSE(reply.empty());
    EXPECT_EQ(reply[0], msg(61, {"Science"}));
    EXPECT_EQ(numbers(reply), (std::vector<int>{61, 48, 49, 50, 49, 53}));
    EXPECT_EQ(host.received(PLAYER), std::vector<Msg>{}) << "disabling announces nothing";
    EXPECT_EQ(sayNumbers("1", PLAYER), (std::vector<int>{64, 48, 49, 50, 49, 52}));

    sayAll({"E"});
    EXPECT_EQ(numbers(say("1")), concat({62}, SYSOP_MENU));
    EXPECT_EQ(numbers(say("1", PLAYER)), std::vector<int>{76}) << "the room can be entered again";
}

TEST_F(Sysop, RoomNumbersAtDisable) {
    struct Case {
        const char* command;
        const char* room;
        std::vector<int> expected;
    };
    const Case cases[] = {
        {"D", "3", concat({63}, SYSOP_MENU)},     {"D", "-1", concat({63}, SYSOP_MENU)},
        {"D", "32767", concat({63}, SYSOP_MENU)}, {"E", "3", concat({63}, SYSOP_MENU)},
        {"E", "x", concat({60}, SYSOP_MENU)},  // no escape word here: a word without digits is room 0
        {"E", "2", concat({60}, SYSOP_MENU)},     {"D", "abc", {61, 48, 50, 49, 49, 53}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.command) + " " + c.room);
        sayAll({c.command});
        EXPECT_EQ(sayNumbers(c.room), c.expected);
    }
}

// --- Adding questions ----------------------------------------------------------------------

TEST_F(Sysop, RoomNumbersAtAddAndModify) {
    struct Case {
        const char* command;
        const char* room;
        std::vector<Msg> expected;
    };
    const Case cases[] = {
        {"A", "0", {msg(63), msg(56, {"2"})}},
        {"A", "3", {msg(63), msg(56, {"2"})}},
        {"A", "-2", {msg(63), msg(56, {"2"})}},
        {"A", "word", {msg(63), msg(56, {"2"})}},
        {"A", "", {msg(56, {"2"})}},
        {"M", "0", {msg(63), msg(57, {"2"})}},
        {"M", "3", {msg(63), msg(57, {"2"})}},
        {"M", "", {msg(57, {"2"})}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.command) + " '" + c.room + "'");
        sayAll({c.command});
        EXPECT_EQ(say(c.room), c.expected);
        EXPECT_EQ(sayNumbers(c.room), numbers(c.expected)) << "the caller stays at the prompt";
        EXPECT_EQ(sayNumbers("x"), SYSOP_MENU);
    }
    sayAll({"A"});
    EXPECT_EQ(say("1"), std::vector<Msg>{msg(95)});
    sayAll({"x", "M"});
    EXPECT_EQ(say("1"), std::vector<Msg>{msg(58, {"12"})});
}

// New questions take the next numbers.
TEST_F(Sysop, AddTakesNextNumbers) {
    sayAll({"A", "1"});
    EXPECT_EQ(sayNumbers("  Who wrote  Hamlet?  "), std::vector<int>{96});
    EXPECT_EQ(sayNumbers("Shakespeare"), (std::vector<int>{99, 95}));
    EXPECT_EQ(sayNumbers("What is x times 0?"), std::vector<int>{96});
    EXPECT_EQ(sayNumbers("0"), (std::vector<int>{99, 95}));

    const std::vector<StoredQuestion> stored = storedQuestions(ROOM_ONE);
    ASSERT_EQ(stored.size(), 14u);
    EXPECT_EQ(numbersOf(stored), oneTo(14));
    EXPECT_EQ(stored[12], (StoredQuestion{13, "Who wrote  Hamlet?", "Shakespeare"}));
    EXPECT_EQ(stored[13], (StoredQuestion{14, "What is x times 0?", "0"}));
    EXPECT_EQ(stored[11], (StoredQuestion{12, "Room 1 question 12?", "answer 12"}));

    EXPECT_EQ(sayNumbers("x"), SYSOP_MENU);
    EXPECT_EQ(storedQuestions(ROOM_ONE).size(), 14u);
}

TEST_F(Sysop, EmptyRoomStartsAtOne) {
    sayAll({"A", "2", "Capital of France?"});
    EXPECT_EQ(sayNumbers("Paris"), (std::vector<int>{99, 95}));
    EXPECT_EQ(storedQuestions(ROOM_TWO),
              (std::vector<StoredQuestion>{{1, "Capital of France?", "Paris"}}));
    const std::vector<Msg> menu = say("x");
    ASSERT_EQ(numbers(menu), SYSOP_MENU);
    EXPECT_EQ(menu[3], msg(49, {"2", "Geography", "1", "Countries, capitals, rivers"}));
}

// Number is taken from the file when storing.
TEST_F(Sysop, NumberTakenWhenStoring) {
    host.logon(SECOND_SYSOP, "Cosysop", {"SYSOP"});
    host.enter(SECOND_SYSOP);
    sayAll({"S", "A", "1", "Second sysop's question?"}, SECOND_SYSOP);
    sayAll({"A", "1", "First sysop's question?"});

    // Records written by others between the question and its answer: a second sysop, and a
    // tool writing the file directly through the keyed layer.
    sayAll({"from the second"}, SECOND_SYSOP);
    host.addQuestions(ROOM_ONE, {{"Inserted by a tool?", "tool"}});
    sayAll({"from the first"});
    sayAll({"Second question of the second sysop?", "again"}, SECOND_SYSOP);

    const std::vector<StoredQuestion> stored = storedQuestions(ROOM_ONE);
    EXPECT_EQ(numbersOf(stored), oneTo(16));
    ASSERT_EQ(stored.size(), 16u);
    EXPECT_EQ(stored[12], (StoredQuestion{13, "Second sysop's question?", "from the second"}));
    EXPECT_EQ(stored[13], (StoredQuestion{14, "Inserted by a tool?", "tool"}));
    EXPECT_EQ(stored[14], (StoredQuestion{15, "First sysop's question?", "from the first"}));
    EXPECT_EQ(stored[15], (StoredQuestion{16, "Second question of the second sysop?", "again"}));
}

// Text limits of a new question.
TEST_F(Sysop, TextLimitsWhenAdding) {
    struct Case {
        int questionLength;
        int answerLength;  // -1: no answer is typed (the question was refused)
        std::vector<int> afterQuestion;
        std::vector<int> afterAnswer;
        bool stored;
    };
    const Case cases[] = {
        {199, 99, {96}, {99, 95}, true}, {199, 100, {96}, {97, 96}, false},
        {200, -1, {98, 95}, {}, false},  {300, -1, {98, 95}, {}, false},
        {1, 1, {96}, {99, 95}, true},
    };
    std::vector<StoredQuestion> expected;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.questionLength) + "/" + std::to_string(c.answerLength));
        const std::string question(c.questionLength, 'q');
        sayAll({"A", "2"});
        EXPECT_EQ(sayNumbers(question), c.afterQuestion);
        if (c.answerLength >= 0) {
            const std::string answer(c.answerLength, 'a');
            EXPECT_EQ(sayNumbers(answer), c.afterAnswer);
            if (c.stored)
                expected.push_back({static_cast<int>(expected.size()) + 1, question, answer});
        }
        EXPECT_EQ(sayNumbers("x"), SYSOP_MENU);
        EXPECT_EQ(storedQuestions(ROOM_TWO), expected);
    }
}

TEST_F(Sysop, EmptyLinesRepeatAdd) {
    sayAll({"A", "1"});
    EXPECT_EQ(sayNumbers(""), std::vector<int>{95});
    sayAll({"Question?"});
    EXPECT_EQ(sayNumbers(""), std::vector<int>{96});
    EXPECT_EQ(sayNumbers("Answer"), (std::vector<int>{99, 95}));
    const std::vector<StoredQuestion> stored = storedQuestions(ROOM_ONE);
    ASSERT_EQ(stored.size(), 13u);
    EXPECT_EQ(stored[12], (StoredQuestion{13, "Question?", "Answer"}));
}

TEST_F(Sysop, FullFileStoresNothing) {
    insertRecord(ROOM_TWO, 32767, "The last number?", "yes");
    sayAll({"A", "2", "One too many?"});
    const std::vector<Msg> reply = say("no");
    ASSERT_FALSE(reply.empty());
    EXPECT_TRUE(reply[0].isText());
    EXPECT_NE(reply[0].text.find("32767"), std::string::npos);
    std::string visible;  // the text without its colour sequences
    for (std::size_t i = 0; i < reply[0].text.size(); ++i) {
        if (reply[0].text[i] == '\x1b')
            i = reply[0].text.find('m', i);
        else
            visible += reply[0].text[i];
    }
    std::istringstream lines(visible);
    for (std::string line; std::getline(lines, line, '\r');)
        EXPECT_LE(line.size(), 79u)
            << "wider than an 80-column screen takes without wrapping: " << line;
    EXPECT_EQ(numbers(reply), SYSOP_MENU);
    EXPECT_EQ(storedQuestions(ROOM_TWO),
              (std::vector<StoredQuestion>{{32767, "The last number?", "yes"}}));
}

// --- The escape word -----------------------------------------------------------------------

// Escape word leaves every editor prompt with nothing written.
TEST_F(Sysop, EscapeLeavesEveryPrompt) {
    struct Case {
        const char* where;
        std::vector<std::string> lines;  // from the sysop menu to the prompt
    };
    const Case cases[] = {
        {"56", {"A"}},
        {"95", {"A", "1"}},
        {"96", {"A", "1", "A question in progress?"}},
        {"57", {"M"}},
        {"58", {"M", "1"}},
        {"100", {"M", "1", "4"}},
        {"101", {"M", "1", "4", "A new text for question 4?"}},
    };
    const std::vector<StoredQuestion> before = storedQuestions(ROOM_ONE);
    for (const Case& c : cases) {
        for (const char* escape : {"x", "X", "x and further words", "  x"}) {
            SCOPED_TRACE(std::string(c.where) + " '" + escape + "'");
            sayAll(c.lines);
            EXPECT_EQ(sayNumbers(escape), SYSOP_MENU);
            EXPECT_EQ(storedQuestions(ROOM_ONE), before);
        }
    }
}

// Escape after a stored question stores nothing more.
TEST_F(Sysop, EscapeAfterStoring) {
    sayAll({"A", "1", "Kept?", "kept"});
    EXPECT_EQ(sayNumbers("x marks the spot?"), SYSOP_MENU);
    EXPECT_EQ(storedQuestions(ROOM_ONE).size(), 13u);
}

// --- Modifying a question ------------------------------------------------------------------

// Question numbers at the modify prompt.
TEST_F(Sysop, NumbersAtModify) {
    struct Case {
        const char* line;
        std::vector<Msg> expected;
    };
    const Case cases[] = {
        {"0", {msg(104), msg(58, {"12"})}},
        {"13", {msg(104), msg(58, {"12"})}},
        {"-1", {msg(104), msg(58, {"12"})}},
        {"none", {msg(104), msg(58, {"12"})}},
        {"", {msg(58, {"12"})}},
        {"12", {msg(100, {"12", "Room 1 question 12?"})}},
    };
    sayAll({"M", "1"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(say(c.line), c.expected);
    }
}

// Empty lines rewrite the record unchanged.
TEST_F(Sysop, EmptyLinesKeepRecord) {
    const std::vector<StoredQuestion> before = storedQuestions(ROOM_ONE);
    sayAll({"M", "1", "12"});
    EXPECT_EQ(say(""), std::vector<Msg>{msg(101, {"12", "answer 12"})});
    EXPECT_EQ(numbers(say("")), concat({102}, SYSOP_MENU));
    EXPECT_EQ(storedQuestions(ROOM_ONE), before);
}

// Modify rewrites both texts and keeps the number.
TEST_F(Sysop, ModifyKeepsNumber) {
    struct Case {
        const char* number;
        const char* newQuestion;  // "" keeps the text in force
        const char* newAnswer;
        StoredQuestion expected;
    };
    const Case cases[] = {
        {"5", "A better fifth question?", "five", {5, "A better fifth question?", "five"}},
        {"6", "", "six", {6, "Room 1 question 6?", "six"}},
        {"7", "Only the question changes?", "", {7, "Only the question changes?", "answer 7"}},
        {"1", "What is x?", "  spaced   answer ", {1, "What is x?", "spaced   answer"}},
    };
    std::vector<StoredQuestion> expected = storedQuestions(ROOM_ONE);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        sayAll({"M", "1", c.number, c.newQuestion});
        EXPECT_EQ(numbers(say(c.newAnswer)), concat({102}, SYSOP_MENU));
        expected[c.expected.number - 1] = c.expected;
        EXPECT_EQ(storedQuestions(ROOM_ONE), expected);
    }
}

// A modified question loses the other answers its pack gave (they may no longer fit); the
// other questions keep theirs.
TEST_F(Sysop, ModifyDropsAlternates) {
    const std::string path =
        (std::filesystem::path(host.folder()) / alternates::ALTERNATES_FILE_NAME).string();
    std::string cause;
    alternates::AlternatesFile* file = alternates::openAlternatesFile(path, true, cause);
    ASSERT_NE(file, nullptr) << cause;
    ASSERT_TRUE(alternates::storeAlternates(file, ROOM_ONE,
                                            {{5, "Room 1 question 5?", "answer 5", {"five"}},
                                             {6, "Room 1 question 6?", "answer 6", {"six"}}},
                                            cause))
        << cause;
    sayAll({"M", "1", "5", ""});
    EXPECT_EQ(numbers(say("")), concat({102}, SYSOP_MENU));
    std::vector<alternates::QuestionAlternates> kept;
    ASSERT_TRUE(alternates::roomAlternates(file, ROOM_ONE, kept, cause)) << cause;
    alternates::closeAlternatesFile(file);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].number, 6);
    EXPECT_EQ(kept[0].alternates, std::vector<std::string>{"six"});
}

// New text followed by escape leaves the record.
TEST_F(Sysop, EscapeAfterNewText) {
    const std::vector<StoredQuestion> before = storedQuestions(ROOM_ONE);
    sayAll({"M", "1", "12"});
    EXPECT_EQ(say("A text never stored?"), std::vector<Msg>{msg(101, {"12", "answer 12"})});
    EXPECT_EQ(sayNumbers("x"), SYSOP_MENU);
    EXPECT_EQ(storedQuestions(ROOM_ONE), before);
}

TEST_F(Sysop, TextLimitsWhenModifying) {
    sayAll({"M", "1", "3"});
    EXPECT_EQ(say(std::string(200, 'q')),
              (std::vector<Msg>{msg(98), msg(100, {"3", "Room 1 question 3?"})}));
    EXPECT_EQ(say(std::string(199, 'q')), std::vector<Msg>{msg(101, {"3", "answer 3"})});
    EXPECT_EQ(say(std::string(100, 'a')), (std::vector<Msg>{msg(97), msg(101, {"3", "answer 3"})}));
    EXPECT_EQ(numbers(say(std::string(99, 'a'))), concat({102}, SYSOP_MENU));
    EXPECT_EQ(storedQuestions(ROOM_ONE)[2],
              (StoredQuestion{3, std::string(199, 'q'), std::string(99, 'a')}));
}

// Empty room refuses every number.
TEST_F(Sysop, EmptyRoomRefusesAll) {
    sayAll({"M"});
    EXPECT_EQ(say("2"), std::vector<Msg>{msg(58, {"0"})});
    EXPECT_EQ(say("1"), (std::vector<Msg>{msg(104), msg(58, {"0"})}));
    EXPECT_EQ(sayNumbers("x"), SYSOP_MENU);
}

// Number missing from a file with a gap.
TEST_F(Sysop, MissingNumberInGap) {
    // Written outside the system: questions 1, 2 and 5.
    for (int16_t n : {1, 2, 5})
        insertRecord(ROOM_TWO, n, "Question " + std::to_string(n) + "?", "a");
    sayAll({"M", "2"});
    EXPECT_EQ(say("3"), (std::vector<Msg>{msg(103), msg(58, {"5"})}));
    EXPECT_EQ(say("5"), std::vector<Msg>{msg(100, {"5", "Question 5?"})});
}

// Question gone before the answer is reported and nothing is written.
TEST_F(Sysop, QuestionGoneMidEdit) {
    sayAll({"M", "1", "5", "A text for a question that moves away?"});
    // A tool renumbers question 5 while the sysop types the answer.
    keyed::KeyedFile file = keyed::open(pathOf(ROOM_ONE).c_str(), QUESTION_RECORD_LENGTH);
    ASSERT_NE(file, nullptr);
    QuestionRecord record{};
    Le16 key{};
    key = 5;
    ASSERT_EQ(keyed::obtain(&record, &key, QUESTION_KEY_NUMBER, GET_EQUAL), 1);
    record.number = 500;
    keyed::update(&record);
    keyed::close(file);
    const std::vector<StoredQuestion> before = storedQuestions(ROOM_ONE);

    EXPECT_EQ(numbers(say("new answer")), concat({103}, SYSOP_MENU));
    EXPECT_EQ(storedQuestions(ROOM_ONE), before);
}

// Overlong texts of a foreign record are cut to the edit buffers.
TEST_F(Sysop, ForeignLongTextsCut) {
    // A file written outside the system: a question filling its field without a terminator,
    // and an answer of 197 characters.
    insertRecord(ROOM_TWO, 1, std::string(200, 'Q'), std::string(197, 'A'));
    sayAll({"M", "2"});
    EXPECT_EQ(say("1"), std::vector<Msg>{msg(100, {"1", std::string(199, 'Q')})});
    EXPECT_EQ(say(""), std::vector<Msg>{msg(101, {"1", std::string(149, 'A')})});
    EXPECT_EQ(numbers(say("short")), concat({102}, SYSOP_MENU));
    EXPECT_EQ(storedQuestions(ROOM_TWO),
              (std::vector<StoredQuestion>{{1, std::string(199, 'Q'), "short"}}));
}

// Shorter texts leave no old tail behind their terminators.
TEST_F(Sysop, ShorterTextNoOldTail) {
    // The highest question has long texts: adding reads it into the editor's work record, and
    // modifying it rewrites that record with shorter ones.
    insertRecord(ROOM_TWO, 1, std::string(180, 'Q'), std::string(95, 'A'));
    struct Case {
        const char* what;
        std::vector<std::string> lines;
        int16_t number;
        StoredQuestion stored;
    };
    const Case cases[] = {
        {"added", {"A", "2", "New?", "new", "x"}, 2, {2, "New?", "new"}},
        {"modified", {"M", "2", "1", "Old?", "old"}, 1, {1, "Old?", "old"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sayAll(c.lines);
        const QuestionRecord record = rawRecord(ROOM_TWO, c.number);
        EXPECT_EQ(record.number, c.stored.number);
        EXPECT_EQ(textOfField(record.question, sizeof record.question), c.stored.question);
        EXPECT_EQ(textOfField(record.answer, sizeof record.answer), c.stored.answer);
        EXPECT_TRUE(testsupport::zeroBehindText(record.question, sizeof record.question));
        EXPECT_TRUE(testsupport::zeroBehindText(record.answer, sizeof record.answer));
    }
}

// --- Rooms whose question file is not open -------------------------------------------------

// Room without a file is refused at add and modify.
TEST(SysopNoFile, FilelessRoomRefused) {
    TestHost host(threeRooms());
    std::filesystem::remove(std::filesystem::path(host.folder()) / questionFileName(ROOM_TWO));
    host.start();
    host.logon(SYSOP, "Sysop", {"SYSOP"});
    host.enter(SYSOP);
    host.type(SYSOP, "S");
    host.type(SYSOP, "A");
    host.discard();
    host.type(SYSOP, "2");
    EXPECT_EQ(host.received(SYSOP), (std::vector<Msg>{msg(63), msg(56, {"2"})}));
    host.type(SYSOP, "x");
    host.type(SYSOP, "M");
    host.discard();
    host.type(SYSOP, "2");
    EXPECT_EQ(host.received(SYSOP), (std::vector<Msg>{msg(63), msg(57, {"2"})}));
    host.type(SYSOP, "1");
    EXPECT_EQ(numbers(host.received(SYSOP)), std::vector<int>{58}) << "room 1 still served";
}

// --- The editing sysop and the rooms -------------------------------------------------------

// Editing sysop is no player of the edited room.
TEST_F(Sysop, EditorIsNoPlayer) {
    sayAll({"A", "2"});  // the sysop now edits room 2
    host.logon(PLAYER, "Player", {});
    host.enter(PLAYER);
    host.discard();

    const std::vector<Msg> joined = say("2", PLAYER);
    ASSERT_EQ(joined.size(), 2u);
    EXPECT_EQ(joined[0], testhost::text("You are the only one here right now!\r"));
    EXPECT_EQ(joined[1].number, 76);
    EXPECT_EQ(say("scan", PLAYER),
              (std::vector<Msg>{msg(112), msg(113, {"Player", "2", "Geography"}), msg(114)}));
    host.type(PLAYER, "hello room");
    EXPECT_EQ(host.received(SYSOP), std::vector<Msg>{})
        << "nothing from the room reaches the editor";
}

// After an addition the sysop can enter the edited room at once.
TEST_F(Sysop, EnterRoomAfterAdding) {
    sayAll({"A", "2", "Longest river?", "Nile", "x"});
    EXPECT_EQ(sayNumbers("X"), SYSOP_MAIN_MENU);
    EXPECT_EQ(sayNumbers("2"), std::vector<int>{76}) << "no 67: the sysop was not in room 2";
}

// --- Dropped lines -------------------------------------------------------------------------

// Dropped line leaves the file as it was.
TEST_F(Sysop, DroppedLineKeepsFile) {
    struct Case {
        const char* what;
        std::vector<std::string> lines;  // from the sysop menu; the line drops after them
    };
    const Case cases[] = {
        {"addition", {"A", "1", "Never stored?"}},
        {"modification", {"M", "1", "5", "Never rewritten?"}},
    };
    const std::vector<StoredQuestion> before = storedQuestions(ROOM_ONE);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sayAll(c.lines);
        host.hangup(SYSOP);
        EXPECT_EQ(storedQuestions(ROOM_ONE), before);

        // The next caller on the channel starts in the main menu; the text in progress is gone.
        host.logon(SYSOP, "Sysop", {"SYSOP"});
        host.enter(SYSOP);
        host.discard();
        EXPECT_EQ(sayNumbers("?"), SYSOP_MAIN_MENU);
        EXPECT_EQ(storedQuestions(ROOM_ONE), before);
        sayAll({"S"});
    }
}

}  // namespace
