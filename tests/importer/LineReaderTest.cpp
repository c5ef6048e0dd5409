// The import text's line and pair reading, from bytes in memory.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "CaseName.h"
#include "importer/LineReader.h"
#include "importer/PairReader.h"

namespace {

using qzload::LinePair;
using qzload::TextLine;

// Drops number and length, so the lines can be compared with a plain list of strings.
std::vector<std::string> texts(const std::vector<TextLine>& lines) {
    std::vector<std::string> result;
    for (const auto& line : lines) result.push_back(line.text);
    return result;
}

struct SplitCase {
    const char* name;
    std::string bytes;
    std::vector<std::string> lines;
};

// A CR alone makes no line: "\r\r" at the end yields nothing, while a bare "\n" yields an empty
// line. One Ctrl-Z literal is split because a hex escape swallows every hex digit after it, and
// "abc" are all hex digits.
const SplitCase SPLIT_CASES[] = {
    {"empty", "", {}},
    {"a line with its end", "abc\n", {"abc"}},
    {"no end on last line", "abc\ndef", {"abc", "def"}},
    {"blank lines as empty", "\n\nx\n", {"", "", "x"}},
    {"CR LF", "q\r\na\r\n", {"q", "a"}},
    {"CR anywhere dropped", "a\rb\r\r\nc\r", {"ab", "c"}},
    {"lone CR at the end", "q\na\n\r\r", {"q", "a"}},
    {"Ctrl-Z ends the text", "q\na\n\x1Aq2\na2\n", {"q", "a"}},
    {"Ctrl-Z inside a line", "q\nans\x1Awer\nmore\n", {"q", "ans"}},
    {"Ctrl-Z first",
     "\x1A"
     "abc\n",
     {}},
    {"NUL bytes are kept", std::string("a\0b\n", 4), {std::string("a\0b", 3)}},
    {"spaces and case kept", "  Mixed Case  \n", {"  Mixed Case  "}},
};

class Split : public testing::TestWithParam<SplitCase> {};

// The reader gives the same lines whatever the chunk size.
TEST_P(Split, Lines) {
    const auto& c = GetParam();
    // Chunk 1 puts a read boundary between any two bytes, so CR LF is split too; 4096 delivers
    // each case in one read.
    for (std::size_t chunk : {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{4096}}) {
        // With SIZE_MAX no line is cut, which is why length must equal the kept text's size below.
        qzload::LineReader reader(qzload::memorySource(c.bytes, chunk), SIZE_MAX);
        std::vector<TextLine> lines;
        TextLine line;
        while (reader.next(line)) lines.push_back(line);
        EXPECT_EQ(texts(lines), c.lines) << "chunk " << chunk;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            // Numbers start at 1 and count blank lines as well, so a warning's number matches what
            // an editor shows.
            EXPECT_EQ(lines[i].number, static_cast<long>(i + 1));
            EXPECT_EQ(lines[i].length, lines[i].text.size());
        }
        // Asking again after the end must not restart the text or repeat its last line.
        EXPECT_FALSE(reader.next(line)) << "the end stays the end";
    }
}

INSTANTIATE_TEST_SUITE_P(, Split, testing::ValuesIn(SPLIT_CASES), importtest::caseName<SplitCase>);

// Keeps at most the limit but counts the whole line.
TEST(LineReader, KeepsLimitCountsWhole) {
    // The line is far longer than the limit of 10, so only ten characters are kept, yet length
    // reports 200000. The CR before the line feed is not counted.
    const std::string huge(200000, 'x');
    const auto lines = qzload::splitLines(huge + "\r\nnext\n", 10);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].text, std::string(10, 'x'));
    EXPECT_EQ(lines[0].length, huge.size());
    EXPECT_EQ(lines[1].text, "next");
    EXPECT_EQ(lines[1].number, 2);
}

// Chunks of 7 bytes make lines straddle reads: "Q1\nA1\nQ2\n" breaks after the second Q. Overlong
// and incomplete pairs are returned as well; judging them is left to pairFaults and
// isTrailingBlank.
std::vector<LinePair> readPairs(const std::string& bytes) {
    qzload::PairReader reader(qzload::memorySource(bytes, 7));
    std::vector<LinePair> pairs;
    LinePair pair;
    while (reader.next(pair)) pairs.push_back(pair);
    return pairs;
}

// An overlong line keeps the following pairs in step.
TEST(PairReader, LongLineKeepsStep) {
    const std::string longQuestion(199, 'q');
    const std::string longAnswer(99, 'a');
    const auto pairs =
        readPairs("Q1\nA1\n" + longQuestion + "\nA2\nQ3\n" + longAnswer + "\nQ4\nA4\n");
    ASSERT_EQ(pairs.size(), 4u);
    EXPECT_TRUE(qzload::pairFaults(pairs[0]).empty());
    ASSERT_EQ(qzload::pairFaults(pairs[1]).size(), 1u);
    EXPECT_NE(qzload::pairFaults(pairs[1])[0].find("line 3"), std::string::npos);
    // The fault gives the line's full length, which is known although the text itself is cut.
    EXPECT_NE(qzload::pairFaults(pairs[1])[0].find("199"), std::string::npos);
    ASSERT_EQ(qzload::pairFaults(pairs[2]).size(), 1u);
    EXPECT_NE(qzload::pairFaults(pairs[2])[0].find("line 6"), std::string::npos);
    // Had a long line been split or dropped, questions and answers would have changed places by
    // now.
    EXPECT_EQ(pairs[3].question.text, "Q4");
    EXPECT_EQ(pairs[3].answer.text, "A4");
    EXPECT_TRUE(qzload::pairFaults(pairs[3]).empty());
}

// Limits are inclusive and both lines are judged.
TEST(PairReader, InclusiveLimitsBoth) {
    const std::string q198(198, 'q'), a98(98, 'a');
    const auto atLimit = readPairs(q198 + "\n" + a98 + "\n");
    ASSERT_EQ(atLimit.size(), 1u);
    EXPECT_TRUE(qzload::pairFaults(atLimit[0]).empty());
    EXPECT_EQ(atLimit[0].question.text, q198);
    EXPECT_EQ(atLimit[0].answer.text, a98);

    // One more character makes 199 and 99; the first fault must not hide the second.
    const auto bothOver = readPairs(q198 + "q\n" + a98 + "a\n");
    ASSERT_EQ(bothOver.size(), 1u);
    EXPECT_EQ(qzload::pairFaults(bothOver[0]).size(), 2u);
}

// Tells a lone question line from a trailing blank line.
TEST(PairReader, LoneQuestionVsBlank) {
    const auto lone = readPairs("Q1\nA1\nQ2\n");
    ASSERT_EQ(lone.size(), 2u);
    EXPECT_FALSE(lone[1].complete);
    EXPECT_FALSE(qzload::isTrailingBlank(lone[1]));
    ASSERT_EQ(qzload::pairFaults(lone[1]).size(), 1u);
    EXPECT_NE(qzload::pairFaults(lone[1])[0].find("line 3"), std::string::npos);

    // The blank third line still comes back as a second pair, so a caller has to ask
    // isTrailingBlank before treating it as an error.
    const auto blank = readPairs("Q1\nA1\n\n");
    ASSERT_EQ(blank.size(), 2u);
    EXPECT_TRUE(qzload::isTrailingBlank(blank[1]));

    // Here the blank line is the answer itself. Only a missing line makes a pair incomplete, not
    // an empty one.
    const auto blankAnswer = readPairs("Q1\n\n");
    ASSERT_EQ(blankAnswer.size(), 1u);
    EXPECT_TRUE(blankAnswer[0].complete);
    EXPECT_EQ(blankAnswer[0].answer.text, "");
    EXPECT_TRUE(qzload::pairFaults(blankAnswer[0]).empty());
}

}  // namespace
