// QZLOAD's command line and its failures: usage, the fatal report (also on a full disk), text
// that is left out and why, a question file that is full.
#include <cctype>
#include <cstring>
#include <regex>
#include <string>
#include <vector>

#include "CaseName.h"
#include "ImportFixture.h"
#include "platform/keyed/KeyedFile.h"
#include "tests/support/SmallFilesystem.h"

namespace importtest {
namespace {

constexpr char QUESTIONS[] = "QZMOOT05.DAT";
constexpr char TEXT[] = "import.txt";

class Failure : public ImportFixture {
protected:
    bool contains(const std::string& text, const std::string& part) {
        return text.find(part) != std::string::npos;
    }
};

// Too few arguments or help show the usage and touch nothing.
TEST_F(Failure, UsageTouchesNothing) {
    createQuestionFile(QUESTIONS);
    addThroughLayer(QUESTIONS, 2);
    writeFile(TEXT, "Q\nA\n");
    const std::string before = readFile(QUESTIONS);

    for (const auto& arguments : std::vector<std::vector<std::string>>{
             {}, {TEXT}, {"--help"}, {"--help", TEXT, QUESTIONS}}) {
        SCOPED_TRACE(testing::Message() << arguments.size() << " argument(s)");
        const RunResult run = runQzload(arguments);
        EXPECT_EQ(run.exitStatus, 0);
        EXPECT_EQ(run.out.substr(0, 7), "QZLOAD\n");
        ASSERT_GE(run.out.size(), USAGE_TEXT.size());
        EXPECT_EQ(run.out.substr(run.out.size() - USAGE_TEXT.size()), USAGE_TEXT);
        EXPECT_FALSE(contains(run.out, "Importing"));
        EXPECT_EQ(run.err, "");
    }
    EXPECT_EQ(readFile(QUESTIONS), before);
    EXPECT_FALSE(std::filesystem::exists(path(std::string(QUESTIONS) + "-wal")));
    EXPECT_FALSE(std::filesystem::exists(path("CATASTRO.TXT")));
}

// A missing question file ends with the fatal report.
TEST_F(Failure, MissingFileIsFatal) {
    writeFile(TEXT, "Q\nA\n");
    writeFile("CATASTRO.TXT", "an earlier report\n");

    const RunResult run = runQzload({TEXT, "NOSUCH.DAT"});
    EXPECT_EQ(run.exitStatus, 90);
    EXPECT_EQ(progressOf(run), "Importing questions from import.txt into NOSUCH.DAT\n");
    EXPECT_TRUE(contains(run.err, "OPEN")) << run.err;
    EXPECT_TRUE(contains(run.err, "status 12")) << run.err;
    EXPECT_TRUE(contains(run.err, "NOSUCH.DAT")) << run.err;

    const std::string log = readFile("CATASTRO.TXT");
    const std::regex entry(
        R"(an earlier report\n\d{4}-\d\d-\d\d \d\d:\d\d:\d\d [^\n]*OPEN[^\n]*12[^\n]*NOSUCH\.DAT\n)");
    EXPECT_TRUE(std::regex_match(log, entry)) << log;
    EXPECT_FALSE(std::filesystem::exists(path("NOSUCH.DAT")));
}

// A file that is no question file ends with the fatal report.
TEST_F(Failure, ForeignFileIsFatal) {
    writeFile(TEXT, "Q\nA\n");
    writeFile("JUNK.DAT", "this is not a keyed file at all, just some text\n");

    const RunResult run = runQzload({TEXT, "JUNK.DAT"});
    EXPECT_EQ(run.exitStatus, 90);
    EXPECT_TRUE(contains(run.err, "OPEN")) << run.err;
    EXPECT_TRUE(contains(readFile("CATASTRO.TXT"), "JUNK.DAT"));
    EXPECT_EQ(std::filesystem::status(path("CATASTRO.TXT")).permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write)
        << "a new log is its owner's alone";
}

// A full disk ends with the fatal report naming the operation.
TEST_F(Failure, FullDiskIsFatal) {
    struct Case {
        const char* what;
        bool openedBefore;  // the file's -wal and -shm exist when the disk fills
        const char* report;
    };
    const Case cases[] = {
        {"full before the file could be opened", false, "OPEN failed, status 18 (disk full)"},
        {"full before the first question", true, "INSERT failed, status 18 (disk full)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::create_directory(path("small"));
        testsupport::SmallFilesystem disk(path("small"), 2 << 20);
        if (!disk.mounted()) GTEST_SKIP() << disk.whyNot();
        const std::string questions = "small/" + std::string(QUESTIONS);
        createQuestionFile(questions);
        writeFile(TEXT, "Q1\nA1\nQ2\nA2\n");
        keyed::KeyedFile held =
            c.openedBefore ? keyed::open(path(questions).c_str(), QUESTION_RECORD_LENGTH) : nullptr;
        ASSERT_TRUE(disk.fill());

        const RunResult run = runQzload({TEXT, questions});
        EXPECT_EQ(run.exitStatus, 90);
        EXPECT_TRUE(contains(run.err, c.report)) << run.err;
        EXPECT_TRUE(contains(readFile("CATASTRO.TXT"), c.report)) << "the log is off the disk";
        disk.makeRoom();
        keyed::close(held);
        EXPECT_TRUE(storedQuestions(questions).empty());
        std::filesystem::remove(path("CATASTRO.TXT"));
    }
}

// A text file that cannot be opened imports nothing.
TEST_F(Failure, UnopenableText) {
    createQuestionFile(QUESTIONS);
    addThroughLayer(QUESTIONS, 1);

    const RunResult run = runQzload({"missing.txt", QUESTIONS});
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_TRUE(contains(run.err, "missing.txt")) << run.err;
    EXPECT_TRUE(contains(run.err, "No such file")) << run.err;
    EXPECT_EQ(progressOf(run), "Importing questions from missing.txt into QZMOOT05.DAT\n");
    EXPECT_EQ(storedQuestions(QUESTIONS).size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(path("CATASTRO.TXT")));
}

// A text file that cannot be read is reported.
TEST_F(Failure, UnreadableText) {
    createQuestionFile(QUESTIONS);
    std::filesystem::create_directory(path("adirectory.txt"));

    const RunResult run = runQzload({"adirectory.txt", QUESTIONS});
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_TRUE(contains(run.err, "adirectory.txt")) << run.err;
    EXPECT_TRUE(storedQuestions(QUESTIONS).empty());
}

// A text that is not imported whole: what is stored, which lines the warnings name, the exit.
struct LeftOutCase {
    const char* name;
    std::string bytes;
    std::vector<std::string> storedQuestions;  // stored as #1, #2, ... with answers "A" + suffix
    std::vector<std::string> warnedLines;      // "line N" texts that must appear on stderr
    int exitStatus;
};

const std::string LONG_Q(199, 'q'), LONG_A(99, 'a'), HUGE_LINE(100000, 'h');

const LeftOutCase LEFT_OUT_CASES[] = {
    {"question too long", "Q1\nA1\n" + LONG_Q + "\nAx\nQ2\nA2\n", {"Q1", "Q2"}, {"line 3"}, 1},
    {"answer too long", "Q1\n" + LONG_A + "\nQ2\nA2\n", {"Q2"}, {"line 2"}, 1},
    {"both too long", LONG_Q + "\n" + LONG_A + "\nQ1\nA1\n", {"Q1"}, {"line 1", "line 2"}, 1},
    {"huge line in step",
     "Q1\nA1\nQx\n" + HUGE_LINE + "\nQ2\nA2\nQ3\nA3\n",
     {"Q1", "Q2", "Q3"},
     {"line 4"},
     1},
    {"lone last question", "Q1\nA1\nQ2\n", {"Q1"}, {"line 3"}, 1},
    {"blank line at end", "Q1\nA1\n\n", {"Q1"}, {"line 3"}, 0},
};

class LeftOut : public Failure, public testing::WithParamInterface<LeftOutCase> {};

// With one pair left out, every other pair is stored without a gap.
TEST_P(LeftOut, NoGap) {
    const auto& c = GetParam();
    createQuestionFile(QUESTIONS);
    writeFile(TEXT, c.bytes);

    const RunResult run = runQzload({TEXT, QUESTIONS});
    EXPECT_EQ(run.exitStatus, c.exitStatus) << run.err;
    std::vector<StoredQuestion> expected;
    for (const auto& question : c.storedQuestions) {
        const int number = static_cast<int>(expected.size()) + 1;
        expected.push_back({number, question, "A" + question.substr(1)});
    }
    EXPECT_EQ(storedQuestions(QUESTIONS), expected);
    for (const auto& line : c.warnedLines) EXPECT_TRUE(contains(run.err, line + ":")) << run.err;
    EXPECT_EQ(contains(run.err, "left out"), c.exitStatus != 0) << run.err;
    EXPECT_LT(run.err.size(), 2000u) << "a warning does not repeat the line";
}

INSTANTIATE_TEST_SUITE_P(, LeftOut, testing::ValuesIn(LEFT_OUT_CASES), caseName<LeftOutCase>);

// Seeds the file with one record of the given number, as a file written elsewhere may hold.
void seedNumber(const std::filesystem::path& file, int number) {
    keyed::KeyedFile handle = keyed::open(file.c_str(), QUESTION_RECORD_LENGTH);
    ASSERT_NE(handle, nullptr);
    QuestionRecord record{};
    record.number = static_cast<int16_t>(number);
    std::strcpy(record.question, "seed");
    ASSERT_EQ(keyed::insert(&record), 1);
    keyed::close(handle);
}

// Stops at the highest question number keeping what was stored.
TEST_F(Failure, StopsAtHighestNumber) {
    struct Case {
        int highest;
        int storedNumbers;  // how many of the three pairs get a number
    };
    for (const Case c : {Case{32766, 1}, Case{32767, 0}}) {
        SCOPED_TRACE(testing::Message() << "file holds #" << c.highest);
        createQuestionFile(QUESTIONS);
        seedNumber(path(QUESTIONS), c.highest);
        writeFile(TEXT, "Q1\nA1\nQ2\nA2\nQ3\nA3\n");

        const RunResult run = runQzload({TEXT, QUESTIONS});
        EXPECT_EQ(run.exitStatus, 1);
        EXPECT_TRUE(contains(run.err, "32767")) << run.err;
        EXPECT_TRUE(contains(run.err, "line " + std::to_string(2 * c.storedNumbers + 1)))
            << run.err;
        const auto stored = storedQuestions(QUESTIONS);
        ASSERT_EQ(stored.size(), 1u + c.storedNumbers);
        EXPECT_EQ(stored.back().number, c.storedNumbers ? 32767 : c.highest);
        EXPECT_FALSE(contains(run.out, "#-")) << "no number wrapped";
        std::filesystem::remove(path(QUESTIONS));
        std::filesystem::remove(path(std::string(QUESTIONS) + "-wal"));
        std::filesystem::remove(path(std::string(QUESTIONS) + "-shm"));
    }
}

}  // namespace
}  // namespace importtest
