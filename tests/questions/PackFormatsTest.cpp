// The pack formats in memory: what each reader takes from a small text (and where it finds
// problems), the guess of the format, and every format written and read back unchanged.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "questions/PackFormats.h"

namespace {

using packs::PackEntry;
using packs::PackFormat;

struct Expected {
    std::string question;
    std::string answer;
    long line;
};

struct ReadCase {
    const char* name;
    PackFormat format;
    std::string text;
    std::vector<Expected> entries;
    std::vector<long> problemLines;
};

const ReadCase READ_CASES[] = {
    {"pairs keep lines as they stand",
     PackFormat::Pairs,
     "What is 2+2?\n4\n  spaced  \r\nanswer \nlone\n",
     {{"What is 2+2?", "4", 1}, {"  spaced  ", "answer ", 3}},
     {5}},
    {"pairs ignore one blank line at the end", PackFormat::Pairs, "Q\nA\n\n", {{"Q", "A", 1}}, {}},
    {"star splits at the last star and trims",
     PackFormat::Star,
     "What is 6*7? * 42\n\nno separator here\nCapital of France*Paris",
     {{"What is 6*7?", "42", 1}, {"Capital of France", "Paris", 4}},
     {3}},
    {"backtick", PackFormat::Backtick, "Question`Answer\n", {{"Question", "Answer", 1}}, {}},
    {"pipe", PackFormat::Pipe, "a|b|c\n", {{"a|b", "c", 1}}, {}},
    {"blocks with optional labels and faults",
     PackFormat::Blocks,
     "Category: History\nQuestion: Year of Hastings?\nAnswer: 1066\n\n"
     "question:  Who painted it?  \nAUTHOR: me\nanswer:Leonardo\n\n"
     "Question: No answer here\n\nQuestion: Twice\nQuestion: again\nAnswer: x\nHint: nope\n",
     {{"Year of Hastings?", "1066", 2}, {"Who painted it?", "Leonardo", 5}, {"Twice", "x", 11}},
     {9, 12, 14}},
    {"csv with quotes, commas, line ends and extra columns",
     PackFormat::Csv,
     "id,Answer,Question\r\n1,\"Paris, France\",\"Capital of \"\"France\"\"?\"\r\n"
     "2,\"two\nlines\",Q2\r\n3\r\n",
     {{"Capital of \"France\"?", "Paris, France", 2}, {"Q2", "two\nlines", 3}},
     {5}},
    {"json with numbers and stray items",
     PackFormat::Json,
     "[\n {\"question\": \"Year?\", \"answer\": 1066, \"level\": {\"x\": 1}},\n"
     " {\"answer\": \"lost\"},\n \"text\",\n {\"question\": \"Q\", \"answer\": \"A\"}\n]\n",
     {{"Year?", "1066", 2}, {"Q", "A", 5}},
     {3, 4}},
};

// Each format takes its entries and names its faulty lines.
TEST(Readers, EachFormat) {
    for (const ReadCase& c : READ_CASES) {
        SCOPED_TRACE(c.name);
        const packs::PackRead read = packs::readPack(c.text, c.format);
        ASSERT_TRUE(read.readable) << read.cause;
        ASSERT_EQ(read.entries.size(), c.entries.size());
        for (std::size_t i = 0; i < c.entries.size(); ++i) {
            EXPECT_EQ(read.entries[i].question, c.entries[i].question);
            EXPECT_EQ(read.entries[i].answer, c.entries[i].answer);
            EXPECT_EQ(read.entries[i].line, c.entries[i].line);
        }
        std::vector<long> lines;
        for (const packs::PackProblem& problem : read.problems) lines.push_back(problem.line);
        EXPECT_EQ(lines, c.problemLines);
    }
}

// Broken packs are unreadable, with their line.
TEST(Readers, BrokenPacks) {
    const struct {
        PackFormat format;
        std::string text;
        std::string causeStart;
    } cases[] = {
        {PackFormat::Csv, "question,answer\n\"open,never closed\n", "line 3"},
        {PackFormat::Csv, "q,a\nx,y\n", "the header (line 1) names no question"},
        {PackFormat::Csv, "", "the CSV text is empty"},
        {PackFormat::Json, "[\n{\"question\": \"x\",\n\"answer\": }\n]", "line 3"},
        {PackFormat::Json, "{\"question\": \"x\"}", "the JSON text is no array"},
    };
    for (const auto& c : cases) {
        const packs::PackRead read = packs::readPack(c.text, c.format);
        EXPECT_FALSE(read.readable) << c.text;
        EXPECT_EQ(read.cause.rfind(c.causeStart, 0), 0u) << read.cause;
    }
}

TEST(Guess, FirstLines) {
    const struct {
        std::string text;
        PackFormat expected;
    } cases[] = {
        {"  \n [ {\"question\": \"q\"} ]", PackFormat::Json},
        {"\nQuestion: What?\nAnswer: That\n", PackFormat::Blocks},
        {"Category: x\nQuestion: What?\n", PackFormat::Blocks},
        {"question,answer\nq,a\n", PackFormat::Csv},
        {"Q one*A\nQ two*B\n", PackFormat::Star},
        {"Q one`A\nQ two`B\n", PackFormat::Backtick},
        {"Q one|A\nQ two|B\n", PackFormat::Pipe},
        {"Q one*A\nQ two*B\nQ three*C\nno star here\n", PackFormat::Star},
        {"Q one|A\n6*7?|42\nQ three|C\n", PackFormat::Pipe},
        {"Q one*A\nB\nQ two*C\nD\n", PackFormat::Pairs},
        {"What is 6*7?\n42\nCapital?\nParis\n", PackFormat::Pairs},
        {"", PackFormat::Pairs},
    };
    for (const auto& c : cases) {
        std::string reason;
        EXPECT_EQ(packs::guessPackFormat(c.text, reason), c.expected) << c.text;
        EXPECT_FALSE(reason.empty());
    }
}

// Texts that test each format's quoting: separators inside questions, quotes, commas, CP437
// letters and symbols (board text).
const std::vector<PackEntry> ROUND_TRIP_ENTRIES = {
    {"What is 6*7? Or 6|7, or 6`7?", "42", 1},
    {"Who wrote \"Hamlet\", and when?", "Shakespeare, 1600", 2},
    {"Caf\x82 in M\x81nchen: \xE1 or ss?",
     "Stra\xE1"
     "e",
     3},
    {"Question: a label inside", "Answer: also", 4},
    {"[ {\"json\": \"inside\"} ]", "\\ backslash \\n", 5},
    {"Box \xC4\xC4 and \xB0 degrees", "\xE0\xE1", 6},
};

// Every format reads back what it wrote.
TEST(Writers, ReadBack) {
    for (PackFormat format :
         {PackFormat::Pairs, PackFormat::Star, PackFormat::Backtick, PackFormat::Pipe,
          PackFormat::Blocks, PackFormat::Csv, PackFormat::Json}) {
        SCOPED_TRACE(packs::packFormatName(format));
        std::vector<packs::PackProblem> problems;
        const std::string text = packs::writePack(ROUND_TRIP_ENTRIES, format, problems);
        EXPECT_TRUE(problems.empty());
        const packs::PackRead read = packs::readPack(text, format);
        ASSERT_TRUE(read.readable) << read.cause;
        EXPECT_TRUE(read.problems.empty()) << read.problems.front().text;
        ASSERT_EQ(read.entries.size(), ROUND_TRIP_ENTRIES.size()) << text;
        for (std::size_t i = 0; i < read.entries.size(); ++i) {
            EXPECT_EQ(read.entries[i].question, ROUND_TRIP_ENTRIES[i].question);
            EXPECT_EQ(read.entries[i].answer, ROUND_TRIP_ENTRIES[i].answer);
        }
        std::string reason;
        EXPECT_EQ(packs::guessPackFormat(text, reason), format) << reason;
    }
}

// What a format cannot carry is left out and named.
TEST(Writers, CannotCarry) {
    const std::vector<PackEntry> entries = {
        {"Ok", "Fine", 1}, {"Stars", "a*b", 2}, {" padded", "x", 3}, {"Bar", "a|b", 4}};
    const struct {
        PackFormat format;
        std::vector<long> leftOut;
    } cases[] = {{PackFormat::Star, {2, 3}}, {PackFormat::Pipe, {3, 4}}, {PackFormat::Blocks, {3}},
                 {PackFormat::Pairs, {}},    {PackFormat::Csv, {}},      {PackFormat::Json, {}}};
    for (const auto& c : cases) {
        std::vector<packs::PackProblem> problems;
        const std::string text = packs::writePack(entries, c.format, problems);
        std::vector<long> lines;
        for (const packs::PackProblem& problem : problems) lines.push_back(problem.line);
        EXPECT_EQ(lines, c.leftOut) << packs::packFormatName(c.format);
        EXPECT_EQ(packs::readPack(text, c.format).entries.size(),
                  entries.size() - c.leftOut.size());
    }
}

}  // namespace
