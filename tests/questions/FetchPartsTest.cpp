// The pieces of `bbshost questions fetch` without the network: the API's answers read (and
// refused when they are not what they should be), its pages put together, https addresses taken
// apart, room titles made of categories, the message file's room options set through its
// grammar, the sources file and the credits it gives.
#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "board/QuestionSources.h"
#include "board/admin/MessageFileEdit.h"
#include "board/admin/RoomNaming.h"
#include "board/net/HttpsGet.h"
#include "platform/host/HostCore.h"
#include "questions/OpenTdb.h"
#include "questions/OpenTdbApi.h"
#include "questions/PackFormats.h"
#include "tests/support/TempFolder.h"

namespace {

TEST(OpenTdbApi, Token) {
    struct Case {
        const char* json;
        bool read;
        const char* token;  // or the start of the cause
    };
    const Case cases[] = {
        {R"({"response_code":0,"token":"abc123DEF"})", true, "abc123DEF"},
        {R"({"response_code":3,"token":"x"})", false, "no session token: response code 3"},
        {R"({"response_code":0,"token":"a b"})", false, "the session token is not letters"},
        {R"({"response_code":0,"token":"a&amount=50"})", false, "the session token is not"},
        {R"({"response_code":0})", false, "the answer has no \"token\" string"},
        {R"({"response_code":"0","token":"a"})", false, "the answer's response_code is no"},
        {R"([1,2])", false, "the answer is no session token (not a JSON object)"},
        {"<html>", false, "the answer is no session token (not JSON)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        std::string token, cause;
        EXPECT_EQ(packs::readOpenTdbToken(c.json, token, cause), c.read);
        EXPECT_EQ((c.read ? token : cause).rfind(c.token, 0), 0u) << token << cause;
    }
    std::string token, cause;
    EXPECT_FALSE(
        packs::readOpenTdbToken("{\"token\":\"" + std::string(129, 'a') + "\"}", token, cause));
}

TEST(OpenTdbApi, CategoriesAndCounts) {
    std::vector<packs::OpenTdbCategory> categories;
    std::string cause;
    ASSERT_TRUE(packs::readOpenTdbCategories(
        R"({"trivia_categories":[{"id":9,"name":"General Knowledge"},{"id":17,"name":"Science & Nature"}]})",
        categories, cause));
    ASSERT_EQ(categories.size(), 2u);
    EXPECT_EQ(categories[1].id, 17);
    EXPECT_EQ(categories[1].name, "Science & Nature");
    for (const char* broken : {R"({"trivia_categories":[{"id":"9","name":"x"}]})",
                               R"({"trivia_categories":[{"id":0,"name":"x"}]})",
                               R"({"trivia_categories":[{"id":9}]})", R"({"categories":[]})"})
        EXPECT_FALSE(packs::readOpenTdbCategories(broken, categories, cause)) << broken;

    packs::OpenTdbCounts counts;
    ASSERT_TRUE(packs::readOpenTdbCount(
        R"({"category_id":9,"category_question_count":{"total_question_count":10,
            "total_easy_question_count":5,"total_medium_question_count":3,
            "total_hard_question_count":2}})",
        counts, cause));
    EXPECT_EQ(counts.of(""), 10);
    EXPECT_EQ(counts.of("medium"), 3);
    EXPECT_FALSE(packs::readOpenTdbCount(
        R"({"category_question_count":{"total_question_count":10}})", counts, cause));

    std::map<int, long> global;
    ASSERT_TRUE(packs::readOpenTdbGlobalCounts(
        R"({"categories":{"9":{"total_num_of_verified_questions":300},"17":{"total_num_of_questions":40},
            "x":{"total_num_of_questions":1},"18":"many"}})",
        global, cause));
    EXPECT_EQ(global, (std::map<int, long>{{9, 300}, {17, 40}}));
}

// Pages of questions become one answer that the reader takes; codes other than 0 add nothing.
TEST(OpenTdbApi, Pages) {
    packs::OpenTdbPages pages;
    long code = -1;
    std::size_t added = 0;
    std::string cause;
    const std::string item =
        R"({"type":"boolean","question":"Sky is blue.","correct_answer":"True","incorrect_answers":["False"]})";
    ASSERT_TRUE(pages.add("{\"response_code\":0,\"results\":[" + item + "," + item + "]}", code,
                          added, cause));
    EXPECT_EQ(code, 0);
    EXPECT_EQ(added, 2u);
    ASSERT_TRUE(pages.add(R"({"response_code":4,"results":[]})", code, added, cause));
    EXPECT_EQ(code, 4);
    EXPECT_EQ(added, 0u);
    EXPECT_FALSE(pages.add(R"({"response_code":0})", code, added, cause));
    EXPECT_FALSE(pages.add("not json", code, added, cause));
    EXPECT_EQ(pages.size(), 2u);
    packs::PackRead read;
    packs::readOpenTdb(pages.answer(), packs::OpenTdbEncoding::Auto, true, read);
    ASSERT_EQ(read.entries.size(), 2u);
    EXPECT_EQ(read.entries[1].question, "True or false: Sky is blue.");
    EXPECT_EQ(read.entries[1].item, 2);
}

TEST(OpenTdbApi, Targets) {
    packs::OpenTdbQuery query;
    query.amount = 20;
    query.category = 17;
    query.difficulty = "hard";
    query.token = "abc";
    EXPECT_EQ(packs::openTdbQuestionsTarget("", query),
              "/api.php?amount=20&category=17&difficulty=hard&encode=base64&token=abc");
    EXPECT_EQ(packs::openTdbQuestionsTarget("/mirror", packs::OpenTdbQuery{}),
              "/mirror/api.php?amount=50&encode=base64");
    EXPECT_EQ(packs::openTdbCountTarget("", 9), "/api_count.php?category=9");
    for (long known = 0; known <= 5; ++known) EXPECT_NE(packs::openTdbCode(known), nullptr);
    EXPECT_EQ(packs::openTdbCode(6), nullptr);
    EXPECT_EQ(packs::openTdbCodeText(6), "response code 6");
}

TEST(HttpsAddress, Parts) {
    struct Case {
        const char* url;
        bool taken;
        const char* host;
        const char* port;
        const char* target;
    };
    const Case cases[] = {
        {"https://opentdb.com", true, "opentdb.com", "443", "/"},
        {"HTTPS://example.org:8443/packs/a%20b.txt?x=1#top", true, "example.org", "8443",
         "/packs/a%20b.txt?x=1"},
        {"https://[::1]:9000/", true, "::1", "9000", "/"},
        {"http://opentdb.com", false, "", "", ""},
        {"https://user:secret@example.org/", false, "", "", ""},
        {"https://example.org:70000/", false, "", "", ""},
        {"https://exa mple.org/", false, "", "", ""},
        {"https://example.org/a\r\nHost: evil", false, "", "", ""},
        {"https:///path", false, "", "", ""},
        {"opentdb.com", false, "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        server::HttpsAddress address;
        std::string cause;
        ASSERT_EQ(server::parseHttpsAddress(c.url, address, cause), c.taken) << cause;
        if (!c.taken) {
            EXPECT_FALSE(cause.empty());
            continue;
        }
        EXPECT_EQ(address.host, c.host);
        EXPECT_EQ(address.port, c.port);
        EXPECT_EQ(address.target, c.target);
    }
}

TEST(RoomTitle, OfCategories) {
    struct Case {
        const char* category;
        const char* name;
        const char* description;
    };
    const Case cases[] = {
        {"Mythology", "Mythology", "Mythology"},
        {"General Knowledge", "General", "General Knowledge"},
        {"Science & Nature", "Science", "Science & Nature"},
        {"Entertainment: Video Games", "Video Games", "Entertainment: Video Games"},
        {"Entertainment: Japanese Anime & Manga", "Japanese Anime", "Japanese Anime & Manga"},
        {"Entertainment: Cartoon & Animations", "Cartoon", "Cartoon & Animations"},
        {"Supercalifragilistic", "Supercalifragi", "Supercalifragilistic"},
        {"Caf\xC3\xA9 {and} more \x01tea", "Caf\x82 {and}", "Caf\x82 {and} more tea"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.category);
        const server::RoomTitle title = server::roomTitleOf(c.category);
        EXPECT_EQ(title.name, c.name);
        EXPECT_EQ(title.description, c.description);
        EXPECT_LE(title.name.size(), server::ROOM_NAME_LIMIT);
        EXPECT_LE(title.description.size(), server::ROOM_DESCRIPTION_LIMIT);
    }
}

// Values are written so that the file's own reader gives them back, every other byte as it was;
// an entry the file lacks is added.
TEST(MessageFileEdit, SetsTexts) {
    testsupport::TempFolder folder("qz-mcv-edit");
    const std::string path = folder.path("QZMOOT.MCV").string();
    const std::string head = "# rooms\n28  GAME5     text       {}  # the name\n";
    std::ofstream(path, std::ios::binary) << head;
    std::string cause;
    ASSERT_TRUE(server::setMessageTexts(path, {{28, "A {b} \\c"}, {29, "Desc"}}, cause)) << cause;
    std::map<int, std::string> texts;
    ASSERT_TRUE(host::readMessageFileTexts(path, texts, cause)) << cause;
    EXPECT_EQ(texts[28], "A {b} \\c");
    EXPECT_EQ(texts[29], "Desc");
    std::ifstream in(path, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text,
              "# rooms\n28  GAME5     text       {A \\{b\\} \\\\c}  # the name\n"
              "29  GAMEDES5  text       {Desc}\n");
    std::ofstream(path, std::ios::binary) << "28 GAME5 text {broken\n";
    EXPECT_FALSE(server::setMessageTexts(path, {{28, "x"}}, cause));
    EXPECT_NE(cause.find("QZMOOT.MCV"), std::string::npos) << cause;
}

server::QuestionSource source(int room, int first, int last, const char* licence) {
    return {room,
            first,
            last,
            "the Open Trivia Database (opentdb.com)",
            "https://opentdb.com/",
            licence,
            *licence ? "https://creativecommons.org/licenses/by-sa/4.0/" : "",
            "2025-01-02",
            "every category, any difficulty"};
}

// Fetches recorded one after the other and read back; the credits are of the rooms that still
// hold the questions, one per source, and none for a source without a licence.
TEST(QuestionSources, RecordsAndCredits) {
    testsupport::TempFolder folder("qz-sources");
    const std::string dir = folder.root().string();
    std::vector<server::QuestionSource> sources;
    std::string cause;
    ASSERT_TRUE(server::readQuestionSources(dir, sources, cause));
    EXPECT_TRUE(sources.empty());
    for (const server::QuestionSource& fetch :
         {source(5, 1, 100, "CC BY-SA 4.0"), source(7, 11, 20, "CC BY-SA 4.0"),
          source(5, 101, 150, "CC BY-SA 4.0"), source(6, 1, 10, ""),
          source(8, 50, 60, "CC BY-SA 4.0")})
        ASSERT_TRUE(server::addQuestionSource(dir, fetch, cause)) << cause;
    ASSERT_TRUE(server::readQuestionSources(dir, sources, cause)) << cause;
    ASSERT_EQ(sources.size(), 5u);
    EXPECT_EQ(sources[2].first, 101);
    EXPECT_EQ(sources[2].fetched, "2025-01-02");
    EXPECT_EQ(server::fullCreditText(sources[0]),
              "Questions from the Open Trivia Database (opentdb.com), CC BY-SA 4.0 "
              "(https://creativecommons.org/licenses/by-sa/4.0/), fetched 2025-01-02");

    // Room 8 holds 40 questions now, fewer than the fetch's first number: no credit.
    const std::vector<host::PublicRoom> rooms = {{0, 5, "Science", 150, true},
                                                 {0, 6, "Own", 10, true},
                                                 {0, 7, "Art", 20, true},
                                                 {0, 8, "Emptied", 40, true}};
    const std::vector<server::RoomCredit> credits = server::roomCredits(sources, rooms);
    ASSERT_EQ(credits.size(), 1u);
    EXPECT_EQ(credits[0].text,
              "Questions from the Open Trivia Database (opentdb.com), CC BY-SA 4.0");
    EXPECT_EQ(credits[0].rooms, (std::vector<int>{5, 7}));
    EXPECT_EQ(credits[0].licenceUrl, "https://creativecommons.org/licenses/by-sa/4.0/");

    std::ofstream(folder.path("question-sources.json")) << "{broken";
    EXPECT_FALSE(server::readQuestionSources(dir, sources, cause));
    EXPECT_FALSE(server::addQuestionSource(dir, source(5, 1, 2, ""), cause))
        << "a broken file is not overwritten";
}

// Formats of comments carry the credits at their head, json and opentdb in each item; what
// carries them reads back unchanged.
TEST(PackCredits, Written) {
    std::vector<packs::PackEntry> entries(4);
    for (int i = 0; i < 4; ++i) {
        entries[i].question = "True or false: Fact " + std::to_string(i + 1) + " holds.";
        entries[i].answer = "True";
        entries[i].line = i + 1;
        entries[i].credit = i == 0 ? "" : "Questions from X, CC BY-SA 4.0";
    }
    struct Case {
        packs::PackFormat format;
        const char* holds;  // "" for a format without a place
    };
    const Case cases[] = {
        {packs::PackFormat::Star, "# questions 2 to 4: Questions from X, CC BY-SA 4.0\n"},
        {packs::PackFormat::Pipe, "# questions 2 to 4: Questions from X, CC BY-SA 4.0\n"},
        {packs::PackFormat::Blocks, "# questions 2 to 4: Questions from X, CC BY-SA 4.0\n"},
        {packs::PackFormat::Yaml, "# questions 2 to 4: Questions from X, CC BY-SA 4.0\n"},
        {packs::PackFormat::Choices, "# questions 2 to 4: Questions from X, CC BY-SA 4.0\n"},
        {packs::PackFormat::Json, "\"credit\": \"Questions from X, CC BY-SA 4.0\""},
        {packs::PackFormat::OpenTdb, "\"credit\": \"Questions from X, CC BY-SA 4.0\""},
        {packs::PackFormat::Pairs, ""},
        {packs::PackFormat::Csv, ""},
        {packs::PackFormat::Tsv, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(packs::packFormatName(c.format));
        std::vector<packs::PackProblem> problems;
        const std::string text = packs::writePack(entries, c.format, problems);
        EXPECT_TRUE(problems.empty());
        EXPECT_EQ(packs::packCarriesCredits(c.format), *c.holds != '\0');
        if (*c.holds != '\0') {
            EXPECT_NE(text.find(c.holds), std::string::npos) << text;
        }
        EXPECT_EQ(text.find("Questions from X") != std::string::npos, *c.holds != '\0') << text;
        const packs::PackRead back = packs::readPack(text, c.format);
        ASSERT_TRUE(back.readable) << back.cause;
        ASSERT_EQ(back.entries.size(), entries.size());
        EXPECT_EQ(back.entries[3].question, entries[3].question);
        const packs::PackGuess guess = packs::guessPack(text);
        EXPECT_TRUE(guess.found && guess.format == c.format) << guess.reason;
    }
}

}  // namespace
