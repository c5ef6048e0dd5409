// The guess of a pack's format: each format found from its first lines with the layout it
// has, and the packs that no format explains refused with the reasons of every candidate.
#include <gtest/gtest.h>

#include <string>

#include "questions/PackFormats.h"

namespace {

using packs::PackFormat;

// Small texts go through packs::guessPack, and the result is compared with the format, the layout
// options and a part of the reason. A row with `found` false is a refusal: its reason is still
// checked, but its format and layout fields are fillers that are not compared. The last test takes
// one refused text and looks for the verdict on each candidate in the single reason string. The
// wording of the reasons is therefore part of what these tests hold fixed.
struct GuessCase {
    const char* name;
    std::string text;
    bool found;
    PackFormat format;
    bool answerFirst;
    bool severalAnswers;
    int questionColumn;  // of tsv
    const char* reasonPart;
};

// The layout is judged over several lines. With three pipe lines whose first part is the shorter
// on 3 of 3, the answer is taken to stand first; with two such lines the default order stays. For
// tabs the same finding is expressed as questionColumn 2, not as answerFirst. Stars beyond the
// first mean several answers when they occur on two of three lines, but a question holding a star
// when only `What is 6*7?*42` has them.
const GuessCase CASES[] = {
    {"yaml trivia list", "AUTHOR: me\nCapital?:\n- Paris\n- Paname\nYear?:\n- 1066\n", true,
     PackFormat::Yaml, false, false, 0, "list items"},
    {"yaml after comments", "# list\nQ one?:\n- a\nQ two?:\n- b\n", true, PackFormat::Yaml, false,
     false, 0, "list items"},
    {"opentdb", "{\"response_code\":0,\"results\":[]}", true, PackFormat::OpenTdb, false, false, 0,
     "\"results\""},
    {"choices", "#Q Capital?\n^ Kabul\nA Tirana\nB Kabul\n\n#Q Next?\n^ x\nA x\n", true,
     PackFormat::Choices, false, false, 0, "`#Q` lines"},
    {"anki header", "#separator:tab\n#html:true\nfront\tback\n", true, PackFormat::Tsv, false,
     false, 0, "Anki"},
    {"tab separated", "Capital of France?\tParis\nLargest planet?\tJupiter\nRed one?\tMars\n", true,
     PackFormat::Tsv, false, false, 0, "a tab"},
    {"tab separated, term first (Quizlet)",
     "Paris\tThe capital of France\nJupiter\tThe largest planet\nMars\tThe red planet\n", true,
     PackFormat::Tsv, false, false, 2, "the answer stands first"},
    {"pipe, answer first",
     "Paris|What is the capital of France?\nJupiter|Which planet is the largest?\n"
     "Mars|Which planet is red?\n",
     true, PackFormat::Pipe, true, false, 0, "the part before '|' is the shorter on 3 of 3"},
    {"pipe, too few lines to tell the answer first", "Paris|Capital of France?\nMars|Red one?\n",
     true, PackFormat::Pipe, false, false, 0, "2 of the first 2 lines"},
    {"star, several answers", "Capital?*Paris*Paname\nLegs of a spider?*8*eight\nRed?*Mars\n", true,
     PackFormat::Star, false, true, 0, "several answers"},
    {"star, a question holding the star", "What is 6*7?*42\nCapital?*Paris\nRed?*Mars\n", true,
     PackFormat::Star, false, false, 0, "read as a question holding it"},
    {"blocks past comments", "# made by hand\nQuestion: Q?\nAnswer: A\n", true, PackFormat::Blocks,
     false, false, 0, "past `#` comments"},
    {"moxquizz labels", "Category: x\nQuestion: Q?\nAnswer: A\nTip: A..\n", true,
     PackFormat::Blocks, false, false, 0, "label"},
    {"pairs", "What is 6*7?\n42\nCapital?\nParis\n", true, PackFormat::Pairs, false, false, 0,
     "pairs"},
    // Refused: no format explains them, and line pairs would store junk.
    {"choices without #Q", "^ Kabul\nA Tirana\nB Kabul\nC Algiers\nD Luanda\n", false,
     PackFormat::Pairs, false, false, 0, "look like markup, choices or key/value data"},
    {"key/value data", "name: Quiz\nversion: 2\nlevel = hard\nQuestion one\nanswer one\n", false,
     PackFormat::Pairs, false, false, 0, "key/value"},
    {"markup", "<html>\n<body>\n<p>Capital?</p>\n<p>Paris</p>\n</body>\n", false, PackFormat::Pairs,
     false, false, 0, "markup"},
    {"json object of another kind", "{\"questions\": []}", false, PackFormat::Pairs, false, false,
     0, "without the \"results\" list"},
    {"choices with too few answers", "#Q one?\nA x\n#Q two?\nA y\n#Q three?\n^ z\n", false,
     PackFormat::Pairs, false, false, 0, "3 `#Q` lines but 1 `^` lines"},
    {"empty", "\n\n", false, PackFormat::Pairs, false, false, 0, "no lines"},
};

TEST(Guess, ChoosesOrRefuses) {
    for (const GuessCase& c : CASES) {
        SCOPED_TRACE(c.name);
        const packs::PackGuess guess = packs::guessPack(c.text);
        EXPECT_EQ(guess.found, c.found) << guess.reason;
        // This stands before the `continue` so that the reason of a refusal is checked as well.
        EXPECT_NE(guess.reason.find(c.reasonPart), std::string::npos) << guess.reason;
        if (!c.found) continue;
        EXPECT_EQ(guess.format, c.format) << packs::packFormatName(guess.format);
        EXPECT_EQ(guess.options.answerFirst, c.answerFirst);
        EXPECT_EQ(guess.options.severalAnswers, c.severalAnswers);
        // 0 means that no column was chosen, which is what the rows other than the term-first one
        // expect.
        EXPECT_EQ(guess.options.questionColumn, c.questionColumn);
    }
}

// A refusal names every candidate it tried, each with why it failed.
TEST(Guess, RefusalNamesTheCandidates) {
    // Five lines without `#Q` look like choices but fit no candidate. Taken as line pairs they
    // would store ` A Tirana` as the answer to `^ Kabul`, so the guess has to refuse.
    const packs::PackGuess guess = packs::guessPack("^ Kabul\nA Tirana\nB Kabul\nC x\nD y\n");
    ASSERT_FALSE(guess.found);
    // The search covers the whole reason, so the order of the candidates is free, but a renamed
    // candidate fails here.
    for (const char* candidate :
         {"json: ", "opentdb: ", "tsv (Anki): ", "choices: no `#Q` line", "yaml: ", "blocks: ",
          "csv: ", "star, backtick, pipe or tsv: no separator", "pairs: 5 of the first 5 lines"})
        EXPECT_NE(guess.reason.find(candidate), std::string::npos) << candidate << guess.reason;
}

}  // namespace
