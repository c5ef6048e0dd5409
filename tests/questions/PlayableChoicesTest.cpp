// Multiple-choice and true/false items made playable: the choices in an order fixed by the item
// whatever order a pack gives them in, true/false asked as such, and the way back to the item.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "questions/PlayableChoices.h"

namespace {

using packs::QuestionKind;

// The order of the choices depends on the item only: the same in every order of the wrong
// answers, each choice listed once, and not always with the right answer first.
TEST(Playable, FixedOrder) {
    std::vector<std::string> wrong = {"Golf", "Polo", "Squash"};
    const packs::PlayableItem first = packs::playableItem("Wimbledon's sport?", "Tennis", wrong);
    EXPECT_EQ(first.kind, QuestionKind::Choices);
    EXPECT_EQ(first.answer, "Tennis");
    do {
        EXPECT_EQ(packs::playableItem("Wimbledon's sport?", "Tennis", wrong).question,
                  first.question);
    } while (std::next_permutation(wrong.begin(), wrong.end()));
    const std::vector<std::string> order =
        packs::orderedChoices("Wimbledon's sport?", "Tennis", wrong);
    EXPECT_EQ(first.question, "Wimbledon's sport? (" + order[0] + ", " + order[1] + ", " +
                                  order[2] + " or " + order[3] + ")");
    std::vector<std::string> sorted = order;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::vector<std::string>{"Golf", "Polo", "Squash", "Tennis"}));

    std::size_t rightFirst = 0;
    for (int i = 0; i < 40; ++i) {
        const std::vector<std::string> drawn =
            packs::orderedChoices("Question " + std::to_string(i) + "?", "right", wrong);
        ASSERT_EQ(drawn.size(), 4u);
        rightFirst += drawn.front() == "right";
    }
    EXPECT_GT(rightFirst, 0u);
    EXPECT_LT(rightFirst, 40u);
}

TEST(Playable, Kinds) {
    const struct {
        const char* question;
        const char* right;
        std::vector<std::string> wrong;
        std::string playable;
        QuestionKind kind;
    } cases[] = {
        {"The sun is a star.",
         "True",
         {"False"},
         "True or false: The sun is a star.",
         QuestionKind::TrueFalse},
        {"Gold is Ag.", "false", {"TRUE"}, "True or false: Gold is Ag.", QuestionKind::TrueFalse},
        {"Capital of France?", "Paris", {}, "Capital of France?", QuestionKind::Plain},
    };
    for (const auto& c : cases) {
        const packs::PlayableItem item = packs::playableItem(c.question, c.right, c.wrong);
        EXPECT_EQ(item.question, c.playable);
        EXPECT_EQ(item.kind, c.kind);
    }
    const packs::PlayableItem two = packs::playableItem("Yes?", "Yes", {"No"});
    EXPECT_TRUE(two.question == "Yes? (Yes or No)" || two.question == "Yes? (No or Yes)")
        << two.question;
}

// Back from the playable question to the item, also when a choice holds " (", ", " or " or ";
// a question playableItem would not make is no item.
TEST(Playable, BackToTheItem) {
    const struct {
        const char* question;
        const char* right;
        std::vector<std::string> wrong;
    } items[] = {
        {"Which city?", "Paris (France)", {"Lyon, France", "Rome or Milan", "Bern"}},
        {"Gold is Au.", "True", {"False"}},
        {"Pick (one)?", "a", {"b"}},
    };
    for (const auto& c : items) {
        const packs::PlayableItem item = packs::playableItem(c.question, c.right, c.wrong);
        std::string question;
        std::vector<std::string> wrong;
        QuestionKind kind = QuestionKind::Plain;
        ASSERT_TRUE(packs::itemOfPlayable(item.question, item.answer, question, wrong, kind))
            << item.question;
        EXPECT_EQ(question, c.question);
        EXPECT_EQ(kind, item.kind);
        std::vector<std::string> expected = c.wrong, got = wrong;
        std::sort(expected.begin(), expected.end());
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, expected);
    }
    // The same choices in another order than the fixed one are no question playableItem makes.
    std::vector<std::string> reversed = packs::orderedChoices("Which?", "a", {"b", "c"});
    std::reverse(reversed.begin(), reversed.end());
    const std::string otherOrder =
        "Which? (" + reversed[0] + ", " + reversed[1] + " or " + reversed[2] + ")";
    std::string question;
    std::vector<std::string> wrong;
    QuestionKind kind = QuestionKind::Plain;
    for (const auto& [text, answer] :
         std::vector<std::pair<std::string, std::string>>{{"Which? (a, b or c)", "d"},
                                                          {otherOrder, "a"},
                                                          {"Plain question?", "x"},
                                                          {"True or false: x", "maybe"}})
        EXPECT_FALSE(packs::itemOfPlayable(text, answer, question, wrong, kind)) << text;
}

}  // namespace
