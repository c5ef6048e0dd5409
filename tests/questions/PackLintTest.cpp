// The checks of a pack: a small pack seeded with one of each kind of problem, each found at
// its line and only there, and the duplicates against a room's questions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "questions/PackLint.h"

namespace {

using packs::PackEntry;

// What the check should say about one line. Only a fragment is compared, so the rest of the
// wording stays free.
struct Finding {
    long line;
    std::string fragment;  // a part of the problem's text
};

// Each kind of problem is found at its line.
TEST(Lint, EachKind) {
    const std::vector<PackEntry> entries = {
        {"What is the capital of France?", "Paris", 1},
        {std::string(200, 'q'), "long question", 2},
        {"Long answer?", std::string(100, 'a'), 3},
        {std::string(199, 'q'), std::string(99, 'a'), 4},
        {"", "no question", 5},
        {"No answer?", "  ", 6},
        {"Tab\tinside?", "x1", 7},
        {"Bell?", "ring\x07", 8},
        {"what is THE capital of france", "Paris", 9},
        {"Which city is Paris?", "paris", 10},
        {"Comparison shopping is done in which city?", "Paris", 11},
        {"Which command lists the rooms?", "list of rooms", 12},
        {"Which letter leaves?", "X", 13},
        {"Spelled with an umlaut: M\x81nchen?", "Munchen", 14},
    };
    const std::vector<Finding> expected = {
        {2, "the question is 200 characters long"},
        {3, "the answer is 100 characters long"},
        {5, "the question is empty"},
        {6, "the answer is empty"},
        {7, "control character 0x09"},
        {8, "control character 0x07"},
        {9, "the same question as line 1"},
        {10, "the answer stands in its own question"},
        {12, "room command word 'list'"},
        {13, "room command word 'x'"},
        {14, "the answer stands in its own question"},
    };
    const std::vector<packs::PackProblem> problems = packs::lintEntries(entries, {}, -1);
    ASSERT_EQ(problems.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(problems[i].line, expected[i].line) << problems[i].text;
        // A problem names its entry by index from 0, whereas lines count from 1.
        EXPECT_EQ(problems[i].entry, expected[i].line - 1);
        EXPECT_NE(problems[i].text.find(expected[i].fragment), std::string::npos)
            << "line " << problems[i].line << ": " << problems[i].text;
    }
}

// In the formats of items a repeat names the item it repeats, not a line of the text.
TEST(Lint, DuplicateOfAnItem) {
    std::vector<PackEntry> entries = {{"Sky is blue?", "Yes", 4}, {"Sky is blue?", "Yes", 12}};
    entries[0].item = 1;
    entries[1].item = 2;
    const std::vector<packs::PackProblem> problems = packs::lintEntries(entries, {}, -1);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].text, "the same question as item 1");
    EXPECT_EQ(problems[0].line, 12);
}

// Duplicates of the room's questions, after folding.
TEST(Lint, RoomDuplicates) {
    const std::vector<packs::RoomQuestion> room = {{1, "Who painted the Mona Lisa?"},
                                                   {2, "Largest planet?"}};
    // The second entry differs from the room's question only in blanks and punctuation, so it
    // counts as the same; "Largest moon?" shares just a word and passes.
    const std::vector<PackEntry> entries = {{"who painted the mona lisa", "Leonardo", 1},
                                            {"Largest  planet ?!", "Jupiter", 2},
                                            {"Largest moon?", "Ganymede", 3}};
    // The room number is passed on for the messages, which name both the room and the number of
    // the question already there.
    const std::vector<packs::PackProblem> problems = packs::lintEntries(entries, room, 4);
    ASSERT_EQ(problems.size(), 2u);
    EXPECT_EQ(problems[0].text, "the same question as question 1 of room 4");
    EXPECT_EQ(problems[1].text, "the same question as question 2 of room 4");
    EXPECT_EQ(problems[1].line, 2);
}

// A question made of choices lists its answer by design; its other answers are checked too.
TEST(Lint, ChoicesAndAlternates) {
    const std::vector<PackEntry> entries = {
        {"Which city? (Paris, Rome or Bern)", "Paris", 1, {}, packs::QuestionKind::Choices},
        {"True or false: True is a word.", "True", 2, {}, packs::QuestionKind::TrueFalse},
        {"Which city is Paris?", "Paris", 3},
        {"Capital of France?", "Paris", 4, {std::string(100, 'p'), "Pa\tris"}},
    };
    const std::vector<packs::PackProblem> problems = packs::lintEntries(entries, {}, -1);
    ASSERT_EQ(problems.size(), 3u);
    EXPECT_EQ(problems[0].line, 3);
    EXPECT_STREQ(problems[0].check, "answer-in-question");
    EXPECT_NE(problems[1].text.find("other answer 1 is 100 characters long"), std::string::npos);
    EXPECT_NE(problems[2].text.find("other answer 2 holds the control character 0x09"),
              std::string::npos);
    EXPECT_EQ(problems[2].check, nullptr);
}

// Ordinary entries must raise nothing, and neither must one at the longest lengths allowed, 199
// and 99 characters.
TEST(Lint, CleanPack) {
    const std::vector<PackEntry> entries = {{"Year of the battle of Hastings?", "1066", 1},
                                            {"The Beatles' drummer?", "Ringo Starr", 2},
                                            {std::string(199, 'q'), std::string(99, 'a'), 3}};
    EXPECT_TRUE(packs::lintEntries(entries, {}, -1).empty());
}

}  // namespace
