// The Open Trivia Database's answers read from their JSON text: the three encodings give the
// same questions, items are made playable or left out on request, and problems name the item.
#include <gtest/gtest.h>

#include <string>

#include "questions/OpenTdb.h"

namespace {

using packs::OpenTdbEncoding;

// One multiple-choice and one true/false item, in each encoding the API offers.
const std::string HTML_TEXT =
    "{\"response_code\":0,\"results\":[{\"category\":\"Art\",\"type\":\"multiple\","
    "\"difficulty\":\"hard\",\"question\":\"Who wrote &quot;Les Mis&eacute;rables&quot;?\","
    "\"correct_answer\":\"Victor Hugo\",\"incorrect_answers\":[\"&Eacute;mile Zola\","
    "\"Balzac\"]},{\"category\":\"Science\",\"type\":\"boolean\",\"difficulty\":\"easy\","
    "\"question\":\"Gold&#039;s symbol is Au.\",\"correct_answer\":\"True\","
    "\"incorrect_answers\":[\"False\"]}]}";
const std::string URL_TEXT =
    "{\"response_code\":0,\"results\":[{\"category\":\"Art\",\"type\":\"multiple\","
    "\"difficulty\":\"hard\",\"question\":\"Who%20wrote%20%22Les%20Mis%C3%A9rables%22%3F\","
    "\"correct_answer\":\"Victor%20Hugo\",\"incorrect_answers\":[\"%C3%89mile%20Zola\","
    "\"Balzac\"]},{\"category\":\"Science\",\"type\":\"boolean\",\"difficulty\":\"easy\","
    "\"question\":\"Gold%27s%20symbol%20is%20Au.\",\"correct_answer\":\"True\","
    "\"incorrect_answers\":[\"False\"]}]}";
const std::string BASE64_TEXT =
    "{\"response_code\":0,\"results\":[{\"category\":\"QXJ0\",\"type\":\"bXVsdGlwbGU=\","
    "\"difficulty\":\"aGFyZA==\",\"question\":\"V2hvIHdyb3RlICJMZXMgTWlzw6lyYWJsZXMiPw==\","
    "\"correct_answer\":\"VmljdG9yIEh1Z28=\",\"incorrect_answers\":[\"w4ltaWxlIFpvbGE=\","
    "\"QmFsemFj\"]},{\"category\":\"U2NpZW5jZQ==\",\"type\":\"Ym9vbGVhbg==\","
    "\"difficulty\":\"ZWFzeQ==\",\"question\":\"R29sZCdzIHN5bWJvbCBpcyBBdS4=\","
    "\"correct_answer\":\"VHJ1ZQ==\",\"incorrect_answers\":[\"RmFsc2U=\"]}]}";

TEST(OpenTdb, EncodingsAgree) {
    packs::PackRead reference;
    EXPECT_EQ(packs::readOpenTdb(HTML_TEXT, OpenTdbEncoding::Auto, true, reference),
              OpenTdbEncoding::Html);
    ASSERT_TRUE(reference.readable) << reference.cause;
    ASSERT_EQ(reference.entries.size(), 2u);
    EXPECT_TRUE(reference.entries[0].question.starts_with("Who wrote \"Les Mis\x82rables\"? ("));
    EXPECT_EQ(reference.entries[0].answer, "Victor Hugo");
    EXPECT_EQ(reference.entries[0].kind, packs::QuestionKind::Choices);
    EXPECT_EQ(reference.entries[1].question, "True or false: Gold's symbol is Au.");
    EXPECT_EQ(reference.entries[1].kind, packs::QuestionKind::TrueFalse);
    EXPECT_EQ(reference.entries[1].item, 2);
    EXPECT_EQ(reference.notes.size(), 1u);  // category and difficulty not stored
    const struct {
        const std::string* text;
        OpenTdbEncoding given;
        OpenTdbEncoding used;
    } cases[] = {
        {&URL_TEXT, OpenTdbEncoding::Auto, OpenTdbEncoding::Url3986},
        {&BASE64_TEXT, OpenTdbEncoding::Auto, OpenTdbEncoding::Base64},
        {&URL_TEXT, OpenTdbEncoding::Url3986, OpenTdbEncoding::Url3986},
        {&BASE64_TEXT, OpenTdbEncoding::Base64, OpenTdbEncoding::Base64},
    };
    for (const auto& c : cases) {
        packs::PackRead read;
        EXPECT_EQ(packs::readOpenTdb(*c.text, c.given, true, read), c.used);
        ASSERT_EQ(read.entries.size(), 2u) << packs::openTdbEncodingName(c.used);
        for (std::size_t i = 0; i < 2; ++i) {
            EXPECT_EQ(read.entries[i].question, reference.entries[i].question);
            EXPECT_EQ(read.entries[i].answer, reference.entries[i].answer);
        }
    }
}

TEST(OpenTdb, NoChoicesAndItemProblems) {
    packs::PackRead left;
    packs::readOpenTdb(HTML_TEXT, OpenTdbEncoding::Auto, false, left);
    EXPECT_TRUE(left.entries.empty());
    ASSERT_EQ(left.notes.size(), 2u);
    EXPECT_NE(left.notes[1].find("2 items with choices left out"), std::string::npos);

    packs::PackRead faults;
    packs::readOpenTdb(
        "{\"results\":[{\"question\":\"Q?\",\"correct_answer\":\"A\"},3,"
        "{\"question\":\"Q2?\"},{\"question\":\"Q3?\",\"correct_answer\":\"B\","
        "\"incorrect_answers\":\"C\"}]}",
        OpenTdbEncoding::Auto, true, faults);
    ASSERT_EQ(faults.entries.size(), 1u);
    EXPECT_EQ(faults.entries[0].kind, packs::QuestionKind::Plain);
    ASSERT_EQ(faults.problems.size(), 3u);
    EXPECT_EQ(faults.problems[0].item, 2);
    EXPECT_EQ(faults.problems[1].item, 3);
    EXPECT_NE(faults.problems[1].text.find("\"correct_answer\""), std::string::npos);
    EXPECT_EQ(faults.problems[2].item, 4);
}

// Items on lines of their own name their lines too.
TEST(OpenTdb, ItemLines) {
    packs::PackRead read;
    packs::readOpenTdb(
        "{\n\"results\": [\n{\"question\": \"a\", \"correct_answer\": \"b\"},\n\n"
        "{\"question\": \"c\", \"correct_answer\": \"d\"}\n]}\n",
        OpenTdbEncoding::Auto, true, read);
    ASSERT_EQ(read.entries.size(), 2u);
    EXPECT_EQ(read.entries[0].line, 3);
    EXPECT_EQ(read.entries[1].line, 5);
}

}  // namespace
