// `bbshost questions` and `bbshost scores` run as the real program on a board's data
// directory: packs of every format imported, checked and exported back, with exit statuses
// that scripts can use, and the figures of the question-health file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <utility>

#include "platform/host/QuestionHealth.h"
#include "platform/keyed/KeyedFile.h"
#include "records/QuizFiles.h"
#include "tests/board/AccountsTestSupport.h"
#include "tests/questions/QuestionBoard.h"

namespace {

using accountstest::CommandResult;
using accountstest::runBbshost;
using QA = std::pair<std::string, std::string>;

using Board = questionstest::QuestionBoard;
using questionstest::quietHandler;

// Puts the word "questions" in front, so a test gives only the subcommand and its options. What
// comes back holds the exit status and the program's two outputs, kept apart in `out` and `err`,
// and the tests check which of the two a message went to.
CommandResult questions(const std::vector<std::string>& words) {
    std::vector<std::string> all = {"questions"};
    all.insert(all.end(), words.begin(), words.end());
    return runBbshost(all);
}

// The position in this list picks the room a format is imported into by Export.RoundTrip: "pairs"
// goes to room 1, "json" to room 7. Room 0 holds the source, so a board of ten rooms has place for
// nine formats at most.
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
        // A new board for each format: in a room that already held these questions the pack would
        // be all duplicates, and the numbers would not start at 1.
        Board board;
        const std::string pack = board.write(std::string("pack.") + format, text);
        const CommandResult result = questions({"import", board.dir(), "3", pack});
        EXPECT_EQ(result.status, 0) << result.out << result.err;
        EXPECT_NE(result.out.find(std::string("format ") + format + " (guessed"), std::string::npos)
            << result.out;
        EXPECT_NE(result.out.find("stored 2 questions in room 3 as numbers 1 to 2"),
                  std::string::npos)
            << result.out;
        // The records are read in number order, so this also checks that the pack's order is kept.
        EXPECT_EQ(board.questions(3), PACK_QUESTIONS);
    }
}

// Every format imports back into an empty room unchanged.
TEST(Export, RoundTrip) {
    Board board;
    // Each text holds something that marks structure in one of the formats: a star, quotes and
    // commas, a label such as "Question:", a pipe, a backtick. The separators of the line formats
    // stand in questions only, since an answer holding '*' is refused by the star export, as
    // Export.Charsets checks. "Stra\xE1" and "e" are two literals because a hex escape would take
    // the "e" as another digit.
    const std::vector<QA> room = {{"What is 6*7?", "42"},
                                  {"Who wrote \"Hamlet\", and when?", "Shakespeare, 1600"},
                                  {"M\x81nchen or Munich: \xE1?",
                                   "Stra\xE1"
                                   "e"},
                                  {"Question: a label | inside `", "Answer: also"}};
    {
        // The pairs format puts question and answer on lines of their own, so none of the
        // characters above can be taken for a separator. The texts are already board bytes, hence
        // the charset is named and not left to detection.
        std::string pairs;
        for (const auto& [q, a] : room) pairs += q + "\n" + a + "\n";
        ASSERT_EQ(questions({"import", board.dir(), "0", board.write("room.txt", pairs), "--format",
                             "pairs", "--charset", "cp437"})
                      .status,
                  0);
    }
    // Checks the source room itself first. Without this, a text damaged on the way in would be
    // exported and imported alike, and the comparisons below would still hold.
    ASSERT_EQ(board.questions(0), room);
    int target = 1;
    for (const char* format : FORMAT_NAMES) {
        SCOPED_TRACE(format);
        const std::string exported = board.path(std::string("out.") + format).string();
        const CommandResult out =
            questions({"export", board.dir(), "0", "--format", format, "--output", exported});
        EXPECT_EQ(out.status, 0) << out.err;
        // Neither format nor charset is given here, so the import must recognise each exported
        // file by itself. Each file goes into a room of its own, because a second import into the
        // same room would find only duplicates.
        const CommandResult in =
            questions({"import", board.dir(), std::to_string(target), exported});
        EXPECT_EQ(in.status, 0) << in.out << in.err;
        // Compares the numbers as well as the texts: the target room was empty, so the questions
        // must come out numbered 1 to 4 as in room 0.
        EXPECT_EQ(board.records(target), board.records(0));
        ++target;
    }
}

// Export charsets, and what a format cannot carry.
TEST(Export, Charsets) {
    Board board;
    board.write("q.txt", "Caf\x82?\na*b\n");
    ASSERT_EQ(
        questions({"import", board.dir(), "2", board.path("q.txt").string(), "--charset", "cp437"})
            .status,
        0);
    // With no options the export writes pairs in UTF-8 to standard output. The star in the answer
    // does no harm there, as pairs has no separator within a line.
    const CommandResult utf8 = questions({"export", board.dir(), "2"});
    EXPECT_EQ(utf8.out, "Caf\xC3\xA9?\na*b\n");
    const CommandResult latin = questions({"export", board.dir(), "2", "--charset", "latin-1"});
    EXPECT_EQ(latin.out, "Caf\xE9?\na*b\n");
    // The room's only question cannot be written as star, because its answer "a*b" would be split
    // in the wrong place. It is left out and named on standard error, standard output stays empty,
    // and the status is 1.
    const CommandResult star = questions({"export", board.dir(), "2", "--format", "star"});
    EXPECT_EQ(star.status, 1);
    EXPECT_EQ(star.out, "");
    EXPECT_NE(star.err.find("question 1 left out: the answer holds '*'"), std::string::npos)
        << star.err;
    // JSON together with CP437 is refused as a command, with status 2, unlike the status 1 of an
    // export that leaves questions out.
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
    const CommandResult dry = questions({"import", board.dir(), "4", pack, "--dry-run"});
    EXPECT_EQ(dry.status, 1);
    EXPECT_NE(dry.out.find(":1: the same question as question 1 of room 4"), std::string::npos)
        << dry.out;
    EXPECT_NE(dry.out.find(":3: the answer stands in its own question"), std::string::npos);
    EXPECT_NE(dry.out.find("2 questions would be stored, 2 left out"), std::string::npos);
    // The dry run reports what would happen but must leave the room with the two questions of the
    // first import.
    EXPECT_EQ(board.records(4).size(), 2u);

    const CommandResult real = questions({"import", board.dir(), "4", pack});
    EXPECT_EQ(real.status, 1);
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
        std::vector<std::string> words = {"lint", board.write(c.name, c.text)};
        words.insert(words.end(), c.extra.begin(), c.extra.end());
        const CommandResult result = questions(words);
        EXPECT_EQ(result.status, c.status) << c.name << ": " << result.out << result.err;
    }
    EXPECT_EQ(questions({"lint", board.path("missing.txt").string()}).status, 2);
    // Uses clean.star, which the loop above has written, so that the room alone is at fault: rooms
    // run from 0 to 9. The next check does the same with a data directory that does not exist.
    EXPECT_EQ(questions({"import", board.dir(), "12", board.path("clean.star").string()}).status,
              2);
    EXPECT_EQ(questions({"import", board.path("nowhere").string(), "1",
                         board.path("clean.star").string()})
                  .status,
              2);
    EXPECT_EQ(questions({"frobnicate"}).status, 2);
}

TEST(Import, ProgressOnTerminal) {
    Board board;
    std::string pack;
    for (int i = 0; i < 300; ++i)
        pack += "Question number " + std::to_string(i) + "?*A" + std::to_string(i) + "\n";
    const std::string path = board.write("many.star", pack);
    // Here standard error is not a terminal, so no progress may show, nor any carriage return that
    // would clutter a log.
    const CommandResult piped = questions({"import", board.dir(), "5", path});
    EXPECT_EQ(piped.status, 0);
    EXPECT_EQ(piped.err.find("storing question"), std::string::npos);
    EXPECT_EQ(piped.out.find('\r'), std::string::npos);
    // The same pack goes to room 6, since in room 5 all its questions would now be duplicates. On
    // a terminal each redraw starts with a carriage return, and the count must reach the full 300.
    const CommandResult shown =
        accountstest::runOnTerminal({"questions", "import", board.dir(), "6", path}, {});
    EXPECT_EQ(shown.status, 0);
    EXPECT_NE(shown.out.find("\r  storing question 300 of 300"), std::string::npos) << shown.out;
    EXPECT_EQ(board.records(6).size(), 300u);
}

// A star pack of `count` generated questions.
std::string generatedPack(int count) {
    // The running number makes each question distinct, so none is left out as a duplicate, and the
    // word "answer" keeps the answer from standing in its own question. Packs of different sizes
    // begin with the same questions.
    std::string pack;
    for (int i = 0; i < count; ++i)
        pack += "Generated question " + std::to_string(i) + "?*answer " + std::to_string(i) + "\n";
    return pack;
}

// A room whose highest question number is `highest`: one record with that number, straight
// through the keyed layer.
void setHighestNumber(const Board& board, int room, int highest) {
    // The failure handler is replaced by one that does nothing while the test uses the layer in
    // its own process, and taken off again at the end. `highest` must not go above 32767, the most
    // an int16_t holds.
    keyed::setFailureHandler(quietHandler);
    keyed::KeyedFile file =
        keyed::open(board.path(questionFileName(room)).c_str(), QUESTION_RECORD_LENGTH);
    QuestionRecord record{};
    record.number = static_cast<int16_t>(highest);
    std::strcpy(record.question, "The last one?");
    std::strcpy(record.answer, "yes");
    EXPECT_EQ(keyed::insert(&record), 1);
    keyed::close(file);
    keyed::setFailureHandler(nullptr);
}

// A room holds numbers up to 32767: the dry run says how many fit, the import stores those
// and leaves out the rest (exit 1, the rest stored), and a single number reads as one.
TEST(Import, WhatFitsTheRoom) {
    // The place left is 32767 less the highest number. With 32760 that is 7, so of 10 questions 7
    // are stored and 3 left out, and the room ends with 8 records, the one set up beforehand
    // included. The status is 1 as soon as one question is left out, and 0 in the rows where all
    // fit.
    const struct {
        int highest;
        int pack;
        const char* dryRun;
        const char* stored;
        std::size_t records;
        int status;
    } cases[] = {
        {32760, 10,
         "room 5 has room for 7 more questions (question numbers go up to 32767)\n"
         "dry run: 7 questions would be stored, 3 left out (3 of them for want of room)",
         "stored 7 questions in room 5 as numbers 32761 to 32767; 3 left out (3 of them for want "
         "of room)",
         8, 1},
        {32766, 1, "room 5 has room for 1 more question (",
         "stored 1 question in room 5 as number 32767; 0 left out", 2, 0},
        {32767, 2, "room 5 has room for 0 more questions (",
         "stored no question in room 5; 2 left out (2 of them for want of room)", 1, 1},
        {100, 2, "room 5 has room for 32667 more questions (",
         "stored 2 questions in room 5 as numbers 101 to 102; 0 left out", 3, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.highest);
        Board board;
        setHighestNumber(board, 5, c.highest);
        const std::string pack = board.write("pack.star", generatedPack(c.pack));
        // The dry run comes first, while the room still has all its free numbers; it must give the
        // same status as the real import and leave just the one record.
        const CommandResult dry = questions({"import", board.dir(), "5", pack, "--dry-run"});
        EXPECT_EQ(dry.status, c.status);
        EXPECT_NE(dry.out.find(c.dryRun), std::string::npos) << dry.out;
        EXPECT_EQ(board.records(5).size(), 1u);
        const CommandResult real = questions({"import", board.dir(), "5", pack});
        EXPECT_EQ(real.status, c.status);
        EXPECT_NE(real.out.find(c.stored), std::string::npos) << real.out;
        EXPECT_EQ(board.records(5).size(), c.records);
    }
}

// A room another program holds for writing past the layer's wait: nothing was done, exit 2.
TEST(Import, LayerFailureStoresNothing) {
    Board board;
    const std::string pack = board.write("pack.star", generatedPack(3));
    // The room's file is an SQLite database. BEGIN IMMEDIATE takes its write lock at once, without
    // a change being made, and this connection keeps it until the import has run to its end and
    // given up. The lock is released before the room is read back.
    sqlite3* holder = nullptr;
    ASSERT_EQ(sqlite3_open(board.path(questionFileName(7)).c_str(), &holder), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(holder, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    const CommandResult held = questions({"import", board.dir(), "7", pack});
    sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(holder);
    EXPECT_EQ(held.status, 2);
    EXPECT_NE(held.out.find("stored no question in room 7: the import stopped and nothing of it "
                            "was kept"),
              std::string::npos)
        << held.out;
    // The outcome for the room goes to standard output, the cause to standard error. The empty
    // room checked last shows that the message is true.
    EXPECT_NE(held.err.find("bbshost questions: stopped: "), std::string::npos) << held.err;
    EXPECT_TRUE(board.records(7).empty());
}

// `bbshost questions import ... --progress` running with its standard error on `progress`.
pid_t startImport(const Board& board, int room, const std::string& pack, int progress) {
    std::fflush(nullptr);
    // The parent returns here with the child's process id, or -1 if the fork failed, which the
    // caller must check. The lines below run in the child only.
    const pid_t child = fork();
    if (child != 0) return child;
    const int quiet = ::open("/dev/null", O_WRONLY);
    dup2(quiet, STDOUT_FILENO);
    dup2(progress, STDERR_FILENO);
    const std::string roomWord = std::to_string(room);
    execl(BBSHOST_PATH, BBSHOST_PATH, "questions", "import", board.dir().c_str(), roomWord.c_str(),
          pack.c_str(), "--progress", static_cast<char*>(nullptr));
    // Reached only if execl failed. _exit ends the child without running the test program's exit
    // handlers or writing out its copies of buffered output.
    _exit(127);
}

// Reads progress lines until one for question `wanted` or later; false at the end.
bool readProgressTo(FILE* lines, long wanted) {
    // Lines that do not begin with the progress text, or lack one of the two numbers, are passed
    // over. Reading stops at the first line that reaches `wanted` and leaves the rest in the pipe,
    // which is what holds the import up in the test below.
    char line[128];
    long done = 0, total = 0;
    while (std::fgets(line, sizeof line, lines) != nullptr)
        if (std::sscanf(line, "storing question %ld of %ld", &done, &total) == 2 && done >= wanted)
            return true;
    return false;
}

// Runs the separate keyfile program's check on a room's file. A failure is recorded here with that
// program's output, and the test carries on.
bool keyfileCheck(const std::string& path) {
    const CommandResult check = accountstest::runProgram(KEYFILE_PATH, {"check", path});
    EXPECT_EQ(check.status, 0) << check.out << check.err;
    return check.status == 0;
}

// An import killed halfway (SIGKILL) leaves the room as it was: not one question of the pack.
// The kill lands mid-import for certain: the test stops reading the progress halfway, and the
// import blocks on a pipe far too small for the other half's lines before it could end.
TEST(Import, KilledHalfwayStoresNothing) {
    constexpr int QUESTIONS = 20000;
    Board board;
    // One question is stored beforehand, so the test can tell a room left as it was from one that
    // was emptied.
    board.write("first.txt", "Already here?\nyes\n");
    ASSERT_EQ(questions({"import", board.dir(), "8", board.path("first.txt").string()}).status, 0);
    const std::string pack = board.write("big.star", generatedPack(QUESTIONS));
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    // A line such as "storing question 10001 of 20000" takes 32 bytes with its newline, so a pipe
    // of 4096 bytes holds 128 of them. Once the test stops reading, the import can get only a
    // little further before its next write blocks.
    fcntl(fds[1], F_SETPIPE_SZ, 4096);
    const pid_t child = startImport(board, 8, pack, fds[1]);
    ASSERT_GT(child, 0);
    ::close(fds[1]);
    // The parent has closed its own writing end by now. Otherwise an import that ended early would
    // leave the reader waiting for ever, where now it meets the end of the file and gets false.
    FILE* progress = fdopen(fds[0], "r");
    const bool halfway = readProgressTo(progress, QUESTIONS / 2);
    // The child is killed and waited for before `halfway` is asserted, so a failed assertion
    // leaves no process behind. The kill is sent while the reading end is still open.
    kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    std::fclose(progress);
    ASSERT_TRUE(halfway) << "the import reported progress to halfway";
    ASSERT_TRUE(WIFSIGNALED(status)) << "the import was killed, not ended";

    EXPECT_TRUE(keyfileCheck(board.path(questionFileName(8)).string()));
    EXPECT_EQ(board.questions(8), (std::vector<QA>{{"Already here?", "yes"}}));
    // The whole pack must go in with status 0 and numbers from 2 on. Had the killed import left
    // even one question behind, it would now be a duplicate, the status 1 and the count short of
    // 20000.
    const CommandResult again = questions({"import", board.dir(), "8", pack});
    EXPECT_EQ(again.status, 0) << again.out << again.err;
    EXPECT_NE(again.out.find("stored 20000 questions in room 8 as numbers 2 to 20001"),
              std::string::npos)
        << again.out;
    EXPECT_EQ(board.records(8).size(), QUESTIONS + 1u);
    EXPECT_TRUE(keyfileCheck(board.path(questionFileName(8)).string()));
}

// The pack's counts read right for one: one line, one character, one question.
TEST(Import, TextsOfOne) {
    Board board;
    // The box-drawing character exists in CP437, so the import loses nothing and ends with 0.
    // Latin-1 has no such character, which gives the export below exactly one to replace.
    const CommandResult one =
        questions({"import", board.dir(), "1", board.write("one.star", "Box \xE2\x94\x82?*A\n")});
    EXPECT_EQ(one.status, 0);
    EXPECT_NE(one.out.find("(guessed: the only line holds '*')"), std::string::npos) << one.out;
    EXPECT_NE(one.out.find("stored 1 question in room 1 as number 1; 0 left out"),
              std::string::npos)
        << one.out;
    const CommandResult latin = questions({"export", board.dir(), "1", "--charset", "latin-1"});
    EXPECT_NE(latin.err.find("1 character has no Latin-1 form and is '?'"), std::string::npos)
        << latin.err;
    EXPECT_NE(latin.err.find("exported 1 of 1 question of room 1 as pairs"), std::string::npos)
        << latin.err;
}

// Rows as the game writes them, straight into the board's question-health file.
void writeOutcomes(const Board& board, const std::vector<health::OutcomeRow>& rows) {
    // Opens the same file that the stats and scores commands read. An ASSERT that fails here ends
    // only this helper, not the test that called it.
    std::string cause;
    health::HealthFile* file =
        health::openHealthFile(board.path(health::HEALTH_FILE_NAME).string(), cause);
    ASSERT_NE(file, nullptr) << cause;
    ASSERT_TRUE(health::appendOutcomes(file, rows, cause)) << cause;
    health::closeHealthFile(file);
}

// A row for a question won by `who` at `when`, 20 seconds after it was asked. Hints and points are
// taken as given and not worked out from each other.
health::OutcomeRow solved(int room, int number, int hints, const char* who, int points,
                          int64_t when) {
    return {room, number, when - 20, when, hints, 1, who, points, 2};
}
// A row for a question nobody solved: no name, no points, and an end 60 seconds after it was
// asked.
health::OutcomeRow givenAway(int room, int number, int64_t when) {
    return {room, number, when - 60, when, 4, 2, "", 0, 1};
}

// Figures per question, and the worst and the easiest.
TEST(Stats, Figures) {
    Board board;
    // The questions are imported so that the numbers in the rows below have texts for the table: 1
    // is the easy one, 2 the hard one, 3 the middle one.
    board.write("r1.txt", "Easy one?\nYes\nHard one?\nNo\nMiddle one?\nMaybe\n");
    ASSERT_EQ(questions({"import", board.dir(), "1", board.path("r1.txt").string()}).status, 0);
    const int64_t now = static_cast<int64_t>(std::time(nullptr));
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
    // Question 2 has four rows but counts as asked 3 times, the row with nobody present being
    // passed over. Question 3 also counts 3, with 2 solved, hence 67%. Its hints are averaged over
    // the solved rows alone: (1 + 2) / 2 = 1.5.
    const CommandResult all = questions({"stats", board.dir()});
    EXPECT_EQ(all.status, 0);
    EXPECT_NE(all.out.find("   1    1      3    100%    0.0      0       0  Easy one?"),
              std::string::npos)
        << all.out;
    EXPECT_NE(all.out.find("   1    2      3      0%      -      3       0  Hard one?"),
              std::string::npos);
    EXPECT_NE(all.out.find("   1    3      3     67%    1.5      0       1  Middle one?"),
              std::string::npos);
    const CommandResult worst = questions({"stats", board.dir(), "--worst"});
    EXPECT_NE(worst.out.find("Hard one?"), std::string::npos);
    EXPECT_EQ(worst.out.find("Easy one?"), std::string::npos);
    const CommandResult easy = questions({"stats", board.dir(), "--easy", "--room", "1"});
    EXPECT_NE(easy.out.find("Easy one?"), std::string::npos);
    EXPECT_EQ(easy.out.find("Middle one?"), std::string::npos);
    // No question here counts as asked more than 3 times, so a minimum of 4 leaves none. That
    // message differs from the one for room 7 below, which has no rows at all.
    const CommandResult fewer = questions({"stats", board.dir(), "--easy", "--min-asked", "4"});
    EXPECT_NE(fewer.out.find("no question fits the choice"), std::string::npos);
    EXPECT_NE(questions({"stats", board.dir(), "--room", "7"}).out.find("no question has been"),
              std::string::npos);
}

// The best of the week, the month and all time.
TEST(Scores, Periods) {
    Board board;
    const int64_t now = static_cast<int64_t>(std::time(nullptr));
    // 400 days back lies outside both the week and the month, so carol's rows can count for all
    // time only.
    const int64_t longAgo = now - 400LL * 24 * 3600;
    // In the week bob's 7 + 7 = 14 beats alice's 10, though alice has the best single question.
    // Over all time carol leads with 10 + 10 = 20. No questions are imported, so the scores must
    // come from these rows alone.
    writeOutcomes(board, {solved(0, 1, 0, "alice", 10, now), solved(0, 2, 1, "bob", 7, now),
                          solved(0, 3, 1, "bob", 7, now), solved(0, 4, 0, "carol", 10, longAgo),
                          solved(0, 5, 0, "carol", 10, longAgo), givenAway(0, 6, now)});
    const CommandResult week = runBbshost({"scores", board.dir(), "--week"});
    EXPECT_EQ(week.status, 0) << week.err;
    const std::size_t bob = week.out.find("1. bob");
    const std::size_t alice = week.out.find("2. alice");
    EXPECT_NE(bob, std::string::npos) << week.out;
    EXPECT_NE(alice, std::string::npos) << week.out;
    EXPECT_NE(week.out.find("14 points"), std::string::npos);
    EXPECT_EQ(week.out.find("carol"), std::string::npos);
    const CommandResult all = runBbshost({"scores", board.dir(), "--all"});
    EXPECT_NE(all.out.find("1. carol"), std::string::npos) << all.out;
    // Two periods at once are a usage error, not a case where the last one wins.
    EXPECT_EQ(runBbshost({"scores", board.dir(), "--week", "--all"}).status, 2);
    // No outcomes were ever written for this board, and the command must say so in words instead
    // of printing an empty table.
    Board empty;
    EXPECT_NE(runBbshost({"scores", empty.dir()}).out.find("nobody has won points yet"),
              std::string::npos);
}

}  // namespace
