// `bbshost questions` and `bbshost scores` run as the real program on a board's data
// directory: packs of every format imported, checked and exported back, with exit statuses
// that scripts can use, and the figures of the question-health file.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <utility>

#include "platform/host/QuestionHealth.h"
#include "platform/keyed/KeyedFile.h"
#include "platform/server/BoardConfig.h"
#include "records/QuizFiles.h"
#include "tests/server/AccountsTestSupport.h"
#include "tests/support/TempFolder.h"

namespace {

using accountstest::CommandResult;
using accountstest::runBbshost;
using QA = std::pair<std::string, std::string>;

// Takes the report of a failed keyed file call and does nothing with it. While it is set,
// records() goes by the return value of obtain alone.
void recordingHandler(const char*, int16_t, const char*) {}

// A board's data directory with what the question commands need: the configuration and the
// ten empty question files.
class Board : public testsupport::TempFolder {
public:
    // Sets up everything before a test body starts. A failure is thrown because gtest's ASSERT
    // macros return from the function they stand in and cannot be used in a constructor.
    Board() : TempFolder("qz-questions") {
        // The stream is a temporary, so the file is written out and closed at the end of this
        // statement, before a command can read it.
        std::ofstream(path("bbshost.toml")) << server::defaultBoardConfigText("QZMOOT.so");
        const std::vector<keyed::KeySpec> keys(std::begin(QUESTION_FILE_KEYS),
                                               std::end(QUESTION_FILE_KEYS));
        std::string cause;
        for (int room = 0; room < ROOM_COUNT; ++room)
            if (!keyed::createFile(path(questionFileName(room)).string(), QUESTION_RECORD_LENGTH,
                                   keys, cause))
                throw std::runtime_error(cause);
    }

    // The data directory in the form the commands take it as an argument.
    std::string dir() const { return root().string(); }

    // Writes a file into the board's directory, replacing one of the same name, and returns its
    // full path for use as a command argument. Binary mode keeps \r\n and CP437 bytes exactly as
    // the test gives them.
    std::string write(const std::string& name, const std::string& text) const {
        std::ofstream(path(name), std::ios::binary) << text;
        return path(name).string();
    }

    // Every record of a room, in number order: (number, question, answer).
    std::vector<std::tuple<int, std::string, std::string>> records(int room) const {
        // The handler has to be in place before the file is opened and is taken back only after
        // the close, so that it covers the whole reading.
        keyed::setFailureHandler(recordingHandler);
        keyed::KeyedFile file =
            keyed::open(path(questionFileName(room)).c_str(), QUESTION_RECORD_LENGTH);
        std::vector<std::tuple<int, std::string, std::string>> all;
        QuestionRecord record{};
        // The first call asks for the first record and the later ones for the next. The loop ends
        // when obtain returns false, so an empty room gives an empty list. No file is named in the
        // call; it works on the one opened just above.
        for (int16_t op = keyed::OP_GET_FIRST; keyed::obtain(&record, nullptr, 0, op);
             op = keyed::OP_GET_NEXT)
            all.emplace_back(int16_t(record.number), record.question, record.answer);
        // The file is closed before the result goes back, so the test does not hold it open while
        // the next command runs on it.
        keyed::close(file);
        keyed::setFailureHandler(nullptr);
        return all;
    }

    // The same records without their numbers, for tests that care only about the texts and their
    // order.
    std::vector<QA> questions(int room) const {
        std::vector<QA> pairs;
        for (const auto& [number, question, answer] : records(room))
            pairs.emplace_back(question, answer);
        return pairs;
    }
};

// Runs the program with "questions" put before the given words and returns its status and both
// outputs.
CommandResult questions(const std::vector<std::string>& words) {
    std::vector<std::string> all = {"questions"};
    all.insert(all.end(), words.begin(), words.end());
    return runBbshost(all);
}

// Each name serves as the value of --format and as a file ending. The round trip below gives each
// format a room of its own, so seven names take rooms 1 to 7 after the source in room 0.
const char* const FORMAT_NAMES[] = {"pairs", "star", "backtick", "pipe", "blocks", "csv", "json"};

// A pack of each format, as sysops get them: UTF-8 with an accented letter, and each format's
// own quoting.
const std::pair<const char*, std::string> PACKS[] = {
    {"pairs", "Capital of France?\nParis\nCaf\xC3\xA9 drink?\nCoffee\n"},
    {"star", "Capital of France?*Paris\nCaf\xC3\xA9 drink? * Coffee\n"},
    {"backtick", "Capital of France?`Paris\nCaf\xC3\xA9 drink?`Coffee\n"},
    {"pipe", "Capital of France?|Paris\nCaf\xC3\xA9 drink?|Coffee\n"},
    {"blocks",
     "Question: Capital of France?\nAnswer: Paris\nCategory: Geography\n\n"
     "Question: Caf\xC3\xA9 drink?\nAuthor: someone\nAnswer: Coffee\n"},
    {"csv", "Question,Answer\r\nCapital of France?,Paris\r\n\"Caf\xC3\xA9 drink?\",Coffee\r\n"},
    {"json",
     "[{\"question\": \"Capital of France?\", \"answer\": \"Paris\"},\n"
     " {\"question\": \"Caf\\u00e9 drink?\", \"answer\": \"Coffee\"}]\n"},
};

const std::vector<QA> PACK_QUESTIONS = {{"Capital of France?", "Paris"},
                                        {"Caf\x82 drink?", "Coffee"}};

// Each format is guessed and stored as board text.
TEST(Import, EachFormat) {
    for (const auto& [format, text] : PACKS) {
        SCOPED_TRACE(format);
        // A new board for each format keeps room 3 empty. On a shared board the second pack would
        // be all duplicates, and the numbers would not start at 1.
        Board board;
        const std::string pack = board.write(std::string("pack.") + format, text);
        // No --format is given, so the command has to guess, and the output must say so.
        const CommandResult result = questions({"import", board.dir(), "3", pack});
        EXPECT_EQ(result.status, 0) << result.out << result.err;
        EXPECT_NE(result.out.find(std::string("format ") + format + " (guessed"), std::string::npos)
            << result.out;
        EXPECT_NE(result.out.find("stored 2 questions in room 3 as numbers 1 to 2"),
                  std::string::npos)
            << result.out;
        EXPECT_EQ(board.questions(3), PACK_QUESTIONS);
    }
}

// Every format imports back into an empty room unchanged.
TEST(Export, RoundTrip) {
    Board board;
    // These questions hold the separators, quotes, commas, labels and CP437 letters that the
    // formats have to cope with on the way out and back.
    const std::vector<QA> room = {{"What is 6*7?", "42"},
                                  {"Who wrote \"Hamlet\", and when?", "Shakespeare, 1600"},
                                  {"M\x81nchen or Munich: \xE1?",
                                   "Stra\xE1"
                                   "e"},
                                  {"Question: a label | inside `", "Answer: also"}};
    {
        std::string pairs;
        for (const auto& [q, a] : room) pairs += q + "\n" + a + "\n";
        // Format and charset are both named here, so that the source room does not depend on any
        // guess. The text is already in board bytes, hence cp437.
        ASSERT_EQ(questions({"import", board.dir(), "0", board.write("room.txt", pairs), "--format",
                             "pairs", "--charset", "cp437"})
                      .status,
                  0);
    }
    // If the source room were wrong, the comparisons below would prove nothing, so the test stops
    // here.
    ASSERT_EQ(board.questions(0), room);
    int target = 1;
    for (const char* format : FORMAT_NAMES) {
        SCOPED_TRACE(format);
        const std::string exported = board.path(std::string("out.") + format).string();
        const CommandResult out =
            questions({"export", board.dir(), "0", "--format", format, "--output", exported});
        EXPECT_EQ(out.status, 0) << out.err;
        // The import names neither format nor charset, so each exported file must also be
        // recognised from its content alone.
        const CommandResult in =
            questions({"import", board.dir(), std::to_string(target), exported});
        EXPECT_EQ(in.status, 0) << in.out << in.err;
        // This compares the numbers as well as the texts. Both rooms were empty before their
        // import, so both count from 1.
        EXPECT_EQ(board.records(target), board.records(0));
        ++target;
    }
}

// Export charsets, and what a format cannot carry.
TEST(Export, Charsets) {
    Board board;
    // The answer holds a star, but only one of the two lines does, and the pack is taken as pairs:
    // "Café?" with the answer "a*b".
    board.write("q.txt", "Caf\x82?\na*b\n");
    ASSERT_EQ(
        questions({"import", board.dir(), "2", board.path("q.txt").string(), "--charset", "cp437"})
            .status,
        0);
    // Without further options the questions go to the standard output as pairs in UTF-8.
    const CommandResult utf8 = questions({"export", board.dir(), "2"});
    EXPECT_EQ(utf8.out, "Caf\xC3\xA9?\na*b\n");
    const CommandResult latin = questions({"export", board.dir(), "2", "--charset", "latin-1"});
    EXPECT_EQ(latin.out, "Caf\xE9?\na*b\n");
    // The room's only question cannot be written with stars, so the output stays empty, the reason
    // goes to the error output and the status is 1.
    const CommandResult star = questions({"export", board.dir(), "2", "--format", "star"});
    EXPECT_EQ(star.status, 1);
    EXPECT_EQ(star.out, "");
    EXPECT_NE(star.err.find("question 1 left out: the answer holds '*'"), std::string::npos)
        << star.err;
    // JSON text is Unicode, so asking for it in CP437 is refused as a wrong call with status 2,
    // not reported as a left-out question.
    EXPECT_EQ(
        questions({"export", board.dir(), "2", "--format", "json", "--charset", "cp437"}).status,
        2);
}

// Import stores only what passes, numbered after the room's questions.
TEST(Import, OnlyWhatPasses) {
    Board board;
    board.write("first.txt", "Largest planet?\nJupiter\nRed planet?\nMars\n");
    ASSERT_EQ(questions({"import", board.dir(), "4", board.path("first.txt").string()}).status, 0);
    const std::string pack = board.write("more.star",
                                         "largest  planet ?!*Jupiter\n"
                                         "Smallest planet?*Mercury\n"
                                         "Which planet is Mars?*Mars\n"
                                         "Ringed planet?*Saturn\n");
    // A dry run reports the same problems and counts as a real import and returns the same status,
    // but it must leave the room as it was.
    const CommandResult dry = questions({"import", board.dir(), "4", pack, "--dry-run"});
    EXPECT_EQ(dry.status, 1);
    EXPECT_NE(dry.out.find(":1: the same question as question 1 of room 4"), std::string::npos)
        << dry.out;
    EXPECT_NE(dry.out.find(":3: the answer stands in its own question"), std::string::npos);
    EXPECT_NE(dry.out.find("2 questions would be stored, 2 left out"), std::string::npos);
    // Still the two questions of the first import.
    EXPECT_EQ(board.records(4).size(), 2u);

    const CommandResult real = questions({"import", board.dir(), "4", pack});
    EXPECT_EQ(real.status, 1);
    // Two questions were there already, so the two that pass become 3 and 4.
    EXPECT_NE(real.out.find("stored 2 questions in room 4 as numbers 3 to 4; 2 left out"),
              std::string::npos)
        << real.out;
    const auto records = board.records(4);
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(records[2],
              std::make_tuple(3, std::string("Smallest planet?"), std::string("Mercury")));
    EXPECT_EQ(records[3], std::make_tuple(4, std::string("Ringed planet?"), std::string("Saturn")));
}

// Lint's exit statuses, for scripts.
TEST(LintCommand, ExitStatuses) {
    Board board;
    // Status 0 means no problem, 1 means that single entries have faults, and 2 means that the
    // work could not be done. A broken pack, a header without a question column and an unknown
    // format all belong to the last kind.
    const struct {
        std::string name;
        std::string text;
        std::vector<std::string> extra;
        int status;
    } cases[] = {
        {"clean.star", "Q one*A\nQ two*B\n", {}, 0},
        {"faults.star", "Q one*A\n*B\nQ three*list all\n", {}, 1},
        {"broken.json", "[{\"question\": }]", {}, 2},
        {"header.csv", "one,two\nx,y\n", {"--format", "csv"}, 2},
        {"clean.txt", "Q one*A\n", {"--format", "yaml"}, 2},
    };
    for (const auto& c : cases) {
        // The files stay in the board's directory after the loop, and the checks below use
        // clean.star again.
        std::vector<std::string> words = {"lint", board.write(c.name, c.text)};
        words.insert(words.end(), c.extra.begin(), c.extra.end());
        const CommandResult result = questions(words);
        EXPECT_EQ(result.status, c.status) << c.name << ": " << result.out << result.err;
    }
    EXPECT_EQ(questions({"lint", board.path("missing.txt").string()}).status, 2);
    // The pack exists and has no faults, so the status 2 comes from the room number, which is out
    // of range. In the next check it comes from the missing data directory.
    EXPECT_EQ(questions({"import", board.dir(), "12", board.path("clean.star").string()}).status,
              2);
    EXPECT_EQ(questions({"import", board.path("nowhere").string(), "1",
                         board.path("clean.star").string()})
                  .status,
              2);
    // An unknown subcommand is a wrong call like the others.
    EXPECT_EQ(questions({"frobnicate"}).status, 2);
}

TEST(Import, ProgressOnTerminal) {
    Board board;
    std::string pack;
    // Numbering makes each question different, and the answer "A7" does not occur in "Question
    // number 7?", so all 300 pass the checks.
    for (int i = 0; i < 300; ++i)
        pack += "Question number " + std::to_string(i) + "?*A" + std::to_string(i) + "\n";
    const std::string path = board.write("many.star", pack);
    const CommandResult piped = questions({"import", board.dir(), "5", path});
    EXPECT_EQ(piped.status, 0);
    // With the output going into a pipe, no progress may appear, nor any carriage return that
    // would spoil a log.
    EXPECT_EQ(piped.err.find("storing question"), std::string::npos);
    EXPECT_EQ(piped.out.find('\r'), std::string::npos);
    // The second run uses room 6, because in room 5 all the questions would now be duplicates.
    const CommandResult shown =
        accountstest::runOnTerminal({"questions", "import", board.dir(), "6", path}, {});
    EXPECT_EQ(shown.status, 0);
    // The carriage return at the start lets each count overwrite the one before on the same line;
    // the last must reach 300.
    EXPECT_NE(shown.out.find("\r  storing question 300 of 300"), std::string::npos) << shown.out;
    EXPECT_EQ(board.records(6).size(), 300u);
}

// Rows as the game writes them, straight into the board's question-health file.
void writeOutcomes(const Board& board, const std::vector<health::OutcomeRow>& rows) {
    std::string cause;
    health::HealthFile* file =
        health::openHealthFile(board.path(health::HEALTH_FILE_NAME).string(), cause);
    // A failed ASSERT leaves only this helper. The calling test goes on and then fails on the
    // figures it misses.
    ASSERT_NE(file, nullptr) << cause;
    ASSERT_TRUE(health::appendOutcomes(file, rows, cause)) << cause;
    // The file must be closed before the command under test opens it.
    health::closeHealthFile(file);
}

// A row for a question that a player won: it ends at the given time, 20 seconds after it began,
// with the hints shown by then, the winner and the points. The 1 after the hints marks it as
// solved, and the last value is the number of people in the room.
health::OutcomeRow solved(int room, int number, int hints, const char* who, int points,
                          int64_t when) {
    return {room, number, when - 20, when, hints, 1, who, points, 2};
}
// A row for a question nobody solved: 60 seconds, four hints, no winner and no points, with one
// person in the room.
health::OutcomeRow givenAway(int room, int number, int64_t when) {
    return {room, number, when - 60, when, 4, 2, "", 0, 1};
}

// Figures per question, and the worst and the easiest.
TEST(Stats, Figures) {
    Board board;
    board.write("r1.txt", "Easy one?\nYes\nHard one?\nNo\nMiddle one?\nMaybe\n");
    ASSERT_EQ(questions({"import", board.dir(), "1", board.path("r1.txt").string()}).status, 0);
    const int64_t now = static_cast<int64_t>(std::time(nullptr));
    // Question 1 is solved three times out of three without hints. Question 2 has four rows but
    // counts as asked three times, because the one with nobody in the room is left out. Question 3
    // also has four rows and counts as asked three times: 2 solved of 3 gives 67%, and its hints
    // average (1 + 2) / 2 = 1.5.
    writeOutcomes(board, {solved(1, 1, 0, "alice", 10, now),
                          solved(1, 1, 0, "bob", 10, now),
                          solved(1, 1, 0, "alice", 10, now),
                          givenAway(1, 2, now),
                          givenAway(1, 2, now),
                          givenAway(1, 2, now),
                          solved(1, 3, 1, "bob", 7, now),
                          solved(1, 3, 2, "bob", 5, now),
                          {1, 3, now - 60, now, 3, 3, "", 0, 1},
                          {1, 3, now, now, 0, 4, "", 0, 1},
                          // given away in a room with nobody in it: asked of nobody
                          {1, 2, now - 60, now, 4, 2, "", 0, 0}});
    const CommandResult all = questions({"stats", board.dir()});
    EXPECT_EQ(all.status, 0);
    // The blanks belong to the check, so a change in the width or order of the columns breaks it.
    EXPECT_NE(all.out.find("   1    1      3    100%    0.0      0       0  Easy one?"),
              std::string::npos)
        << all.out;
    // With nothing solved there are no hints to average, so a dash stands in their place.
    EXPECT_NE(all.out.find("   1    2      3      0%      -      3       0  Hard one?"),
              std::string::npos);
    EXPECT_NE(all.out.find("   1    3      3     67%    1.5      0       1  Middle one?"),
              std::string::npos);
    const CommandResult worst = questions({"stats", board.dir(), "--worst"});
    EXPECT_NE(worst.out.find("Hard one?"), std::string::npos);
    EXPECT_EQ(worst.out.find("Easy one?"), std::string::npos);
    // Question 3, solved in 67% of its turns, is not easy enough to be listed.
    const CommandResult easy = questions({"stats", board.dir(), "--easy", "--room", "1"});
    EXPECT_NE(easy.out.find("Easy one?"), std::string::npos);
    EXPECT_EQ(easy.out.find("Middle one?"), std::string::npos);
    // No question was asked more than three times, so a minimum of four leaves none, and the
    // output says so instead of showing an empty table.
    const CommandResult fewer = questions({"stats", board.dir(), "--easy", "--min-asked", "4"});
    EXPECT_NE(fewer.out.find("no question fits the choice"), std::string::npos);
    // Room 7 has no rows at all, which gives another message than a choice that nothing fits.
    EXPECT_NE(questions({"stats", board.dir(), "--room", "7"}).out.find("no question has been"),
              std::string::npos);
}

// The best of the week, the month and all time.
TEST(Scores, Periods) {
    Board board;
    const int64_t now = static_cast<int64_t>(std::time(nullptr));
    // 400 days ago lies outside both the week and the month, so these rows count for all time
    // only.
    const int64_t longAgo = now - 400LL * 24 * 3600;
    // This week bob has 7 + 7 = 14 points and alice 10. Over all time carol leads with 10 + 10 =
    // 20.
    writeOutcomes(board, {solved(0, 1, 0, "alice", 10, now), solved(0, 2, 1, "bob", 7, now),
                          solved(0, 3, 1, "bob", 7, now), solved(0, 4, 0, "carol", 10, longAgo),
                          solved(0, 5, 0, "carol", 10, longAgo), givenAway(0, 6, now)});
    const CommandResult week = runBbshost({"scores", board.dir(), "--week"});
    EXPECT_EQ(week.status, 0) << week.err;
    // The rank is part of the text searched for, so these checks also fix the order: two smaller
    // wins together beat one larger one.
    const std::size_t bob = week.out.find("1. bob");
    const std::size_t alice = week.out.find("2. alice");
    EXPECT_NE(bob, std::string::npos) << week.out;
    EXPECT_NE(alice, std::string::npos) << week.out;
    EXPECT_NE(week.out.find("14 points"), std::string::npos);
    EXPECT_EQ(week.out.find("carol"), std::string::npos);
    const CommandResult all = runBbshost({"scores", board.dir(), "--all"});
    EXPECT_NE(all.out.find("1. carol"), std::string::npos) << all.out;
    // Two periods at once contradict each other and are refused as a wrong call.
    EXPECT_EQ(runBbshost({"scores", board.dir(), "--week", "--all"}).status, 2);
    // No outcome was ever written for this board, and the command must answer with a plain
    // message.
    Board empty;
    EXPECT_NE(runBbshost({"scores", empty.dir()}).out.find("nobody has won points yet"),
              std::string::npos);
}

}  // namespace
