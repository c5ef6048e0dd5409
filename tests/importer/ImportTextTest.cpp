// QZLOAD on text files of various shapes: what is stored, under which numbers, with which
// progress lines.
#include <cctype>
#include <string>
#include <vector>

#include "CaseName.h"
#include "ImportFixture.h"

namespace importtest {
namespace {

// QZLOAD prints the name as it was given, so the expected progress lines below repeat this text
// and must change with it.
constexpr char QUESTIONS[] = "QZMOOT03.DAT";
constexpr char TEXT[] = "import.txt";

class Import : public ImportFixture {};

// One pair after twelve questions with and without the last line end.
TEST_F(Import, OnePairAfterTwelve) {
    // The second text ends without a line feed, yet its answer must still count as a full line.
    for (const char* bytes : {"What is red?\nA rose\n", "What is red?\nA rose"}) {
        SCOPED_TRACE(testing::Message() << "text " << testing::PrintToString(std::string(bytes)));
        createQuestionFile(QUESTIONS);
        // Twelve stored questions make #13 the next number, which shows that numbering goes on
        // from the file instead of starting at 1.
        addThroughLayer(QUESTIONS, 12);
        writeFile(TEXT, bytes);

        const RunResult run = runQzload({TEXT, QUESTIONS});
        EXPECT_EQ(run.exitStatus, 0) << run.err;
        EXPECT_EQ(run.out.substr(0, 7), "QZLOAD\n");
        EXPECT_EQ(progressOf(run),
                  "Importing questions from import.txt into QZMOOT03.DAT\n"
                  "Importing question #13\n");
        EXPECT_EQ(run.err, "");

        const auto stored = storedQuestions(QUESTIONS);
        ASSERT_EQ(stored.size(), 13u);
        EXPECT_EQ(stored.back(), (StoredQuestion{13, "What is red?", "A rose"}));
        // The second text must also find exactly twelve questions, so the file is made anew.
        std::filesystem::remove(path(QUESTIONS));
    }
}

// Many pairs into an empty file in file order.
TEST_F(Import, ManyPairsInFileOrder) {
    constexpr int PAIRS = 400;
    std::string text, expectedProgress = "Importing questions from import.txt into QZMOOT03.DAT\n";
    std::vector<StoredQuestion> expected;
    // Past nine questions the comparison also proves numeric key order: sorted as text, #10 would
    // come before #2.
    for (int i = 1; i <= PAIRS; ++i) {
        text += "Question " + std::to_string(i) + "?\nAnswer " + std::to_string(i) + "\n";
        expected.push_back(
            {i, "Question " + std::to_string(i) + "?", "Answer " + std::to_string(i)});
        expectedProgress += "Importing question #" + std::to_string(i) + "\n";
    }
    createQuestionFile(QUESTIONS);
    writeFile(TEXT, text);

    const RunResult run = runQzload({TEXT, QUESTIONS});
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(progressOf(run), expectedProgress);
    EXPECT_EQ(storedQuestions(QUESTIONS), expected);
}

// The name becomes part of the test's name through caseName, so names must still differ once their
// punctuation is '_'. Each case here is a clean import that exits with 0.
struct TextCase {
    const char* name;
    std::string bytes;
    std::vector<std::pair<std::string, std::string>> pairs;  // stored as #1, #2, ...
};

// These are the longest texts that are kept; 199 and 99 characters are left out. They stand above
// the table because globals of one file are initialised from top to bottom.
const std::string Q198(198, 'q'), A98(98, 'a');

// CRs vanish wherever they stand, so "Q\r1\rx" is stored as "Q1x". Ctrl-Z ends the whole text, but
// an answer begun before it still counts. The NUL case gives its length, 7, because a plain
// literal would stop at the NUL; the stored text then reads as "Q".
const TextCase TEXT_CASES[] = {
    {"CR LF line ends", "Q1\r\nA1\r\nQ2\r\nA2\r\n", {{"Q1", "A1"}, {"Q2", "A2"}}},
    {"CR LF without end", "Q1\r\nA1", {{"Q1", "A1"}}},
    {"stray CRs dropped", "Q\r1\rx\nA1\r\r\n", {{"Q1x", "A1"}}},
    {"blank answer", "Q1\n\nQ2\nA2\n", {{"Q1", ""}, {"Q2", "A2"}}},
    {"198 and 98 kept", Q198 + "\n" + A98 + "\n", {{Q198, A98}}},
    {"Ctrl-Z after pairs", "Q1\nA1\n\x1AQ2\nA2\n", {{"Q1", "A1"}}},
    {"Ctrl-Z in an answer",
     "Q1\nA1\x1A"
     "rest\n",
     {{"Q1", "A1"}}},
    {"text unchanged", "  what's UP?  \n\tdown\t\n", {{"  what's UP?  ", "\tdown\t"}}},
    {"NUL byte ends a text", std::string("Q\0x\nA1\n", 7), {{"Q", "A1"}}},
    {"empty file", "", {}},
};

class Text : public ImportFixture, public testing::WithParamInterface<TextCase> {};

TEST_P(Text, Stores) {
    const auto& c = GetParam();
    createQuestionFile(QUESTIONS);
    writeFile(TEXT, c.bytes);

    const RunResult run = runQzload({TEXT, QUESTIONS});
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    std::vector<StoredQuestion> expected;
    std::string expectedProgress = "Importing questions from import.txt into QZMOOT03.DAT\n";
    for (const auto& [question, answer] : c.pairs) {
        // Taken before the push, so the first pair gets 1 and the numbers follow the table's
        // order.
        const int number = static_cast<int>(expected.size()) + 1;
        expected.push_back({number, question, answer});
        expectedProgress += "Importing question #" + std::to_string(number) + "\n";
    }
    // Reading back also checks the zero bytes behind each text and the file's structure, for the
    // longest texts too.
    EXPECT_EQ(storedQuestions(QUESTIONS), expected);
    EXPECT_EQ(progressOf(run), expectedProgress);
}

INSTANTIATE_TEST_SUITE_P(, Text, testing::ValuesIn(TEXT_CASES), caseName<TextCase>);

// Numbers stay without a gap when the layer also adds questions.
TEST_F(Import, NoGapWhenOthersAdd) {
    // The two writers take turns: the layer adds #1 to #3, QZLOAD #4 and #5, the layer #6 and #7,
    // QZLOAD #8. The imported texts carry the number they should receive, so one loop can check
    // both writers' records.
    createQuestionFile(QUESTIONS);
    addThroughLayer(QUESTIONS, 3);
    writeFile(TEXT, "Q4\nA4\nQ5\nA5\n");
    // Each run is a separate process that has ended before the layer writes again, so the next
    // number can only come from the file.
    EXPECT_EQ(runQzload({TEXT, QUESTIONS}).exitStatus, 0);
    addThroughLayer(QUESTIONS, 2);
    writeFile(TEXT, "Q8\nA8\n");
    EXPECT_EQ(runQzload({TEXT, QUESTIONS}).exitStatus, 0);

    const auto stored = storedQuestions(QUESTIONS);
    // Fatal on a mismatch, since the loop below indexes eight entries.
    ASSERT_EQ(stored.size(), 8u);
    for (int i = 0; i < 8; ++i) {
        const std::string n = std::to_string(i + 1);
        EXPECT_EQ(stored[i], (StoredQuestion{i + 1, "Q" + n, "A" + n}));
    }
}

// Names with directories of any length.
TEST_F(Import, LongDirectoryNames) {
    // Both names are relative to the working directory, and the helpers create their directories.
    // The text's file name alone has 124 characters.
    const std::string questions = "rooms/the-room-of-long-names/QZMOOT07-with-a-long-name.DAT";
    const std::string text = "incoming/" + std::string(120, 't') + ".txt";
    createQuestionFile(questions);
    writeFile(text, "Q1\nA1\n");

    const RunResult run = runQzload({text, questions});
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    // The progress line must show both names in full, directories included, so a name cut to a
    // fixed width would fail here.
    EXPECT_EQ(progressOf(run), "Importing questions from " + text + " into " + questions +
                                   "\nImporting question #1\n");
    EXPECT_EQ(storedQuestions(questions), (std::vector<StoredQuestion>{{1, "Q1", "A1"}}));
}

}  // namespace
}  // namespace importtest
