// The packs sysops have, as small fixtures of each format (tests/questions/packs/), through the
// real bbshost: lint, import, export in the same format and import again give the same
// questions with their alternates, choices and charsets; and what no format explains, what
// cannot be read and what a check refuses, each with its exit status and its report.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "platform/host/QuestionAlternates.h"
#include "tests/board/AccountsTestSupport.h"
#include "tests/questions/QuestionBoard.h"

namespace {

using accountstest::CommandResult;
using Record = std::tuple<int, std::string, std::string>;
using AlternatesByNumber = std::map<int, std::vector<std::string>>;

// A board's data directory with the shipped QZMOOT.MCV (rooms 0 to 4 named).
class FixtureBoard : public questionstest::QuestionBoard {
public:
    FixtureBoard() { std::filesystem::copy_file(MESSAGE_FILE_PATH, path("QZMOOT.MCV")); }

    AlternatesByNumber alternates(int room) const {
        std::string cause;
        alternates::AlternatesFile* file = alternates::openAlternatesFile(
            path(alternates::ALTERNATES_FILE_NAME).string(), false, cause);
        AlternatesByNumber byNumber;
        std::vector<alternates::QuestionAlternates> rows;
        if (file != nullptr && alternates::roomAlternates(file, room, rows, cause))
            for (const auto& row : rows) byNumber[row.number] = row.alternates;
        alternates::closeAlternatesFile(file);
        return byNumber;
    }
};

CommandResult questions(std::vector<std::string> words) {
    words.insert(words.begin(), "questions");
    return accountstest::runBbshost(words);
}

std::string fixture(const char* name) {
    return (std::filesystem::path(PACKS_DIR) / name).string();
}

bool holds(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

struct FixtureCase {
    const char* file;
    const char* format;                    // guessed on import, and the export's format
    std::vector<std::string> exportWords;  // the layout the export keeps
    std::size_t questions;
    std::size_t withAlternates;  // questions with alternates, after the import
    bool exportKeepsAlternates;
    const char* storedPart;  // a part of one stored question or answer
};

const FixtureCase FIXTURES[] = {
    {"trivia.yaml", "yaml", {}, 4, 3, true, "Leonardo da Vinci"},
    {"opentdb.json", "opentdb", {}, 4, 0, false, "Les Mis\x82rables"},
    {"opentdb-url3986.json", "opentdb", {}, 4, 0, false, "\x90mile Zola"},
    {"opentdb-base64.json", "opentdb", {}, 4, 0, false, "True or false: The chemical symbol"},
    {"choices.txt", "choices", {}, 3, 0, false, "Which of these animals is a mammal? ("},
    {"anki.txt", "tsv", {}, 3, 0, false, "Caf\x82 in Italian?"},
    {"quizlet.tsv", "tsv", {}, 4, 0, false, "The capital of France, on the Seine"},
    {"answerfirst.txt", "pipe", {"--answer-first"}, 4, 0, false, "What is the capital of France?"},
    {"several.star", "star", {"--several-answers"}, 3, 2, true, "Paname"},
    {"moxquizz.txt", "blocks", {}, 2, 1, true, "The Beatles"},  // the marked part
    {"jeopardy.json", "json", {}, 2, 0, true, "Galileo was under house arrest"},
    {"cp1252.star", "star", {}, 2, 0, false, "r\x82v\x82rence \"quoted\" - dash?"},
};

bool anyTextHolds(const std::vector<Record>& records, const AlternatesByNumber& alternates,
                  const std::string& part) {
    for (const auto& [number, question, answer] : records)
        if (holds(question, part) || holds(answer, part)) return true;
    for (const auto& [number, list] : alternates)
        for (const std::string& text : list)
            if (holds(text, part)) return true;
    return false;
}

// Each fixture: lint clean, imported whole, exported in its format and imported again the same.
TEST(Fixtures, LintImportExportImport) {
    for (const FixtureCase& c : FIXTURES) {
        SCOPED_TRACE(c.file);
        FixtureBoard board;
        const CommandResult lint = questions({"lint", fixture(c.file)});
        EXPECT_EQ(lint.status, 0) << lint.out << lint.err;
        EXPECT_TRUE(holds(lint.out, std::string("format ") + c.format + " (guessed")) << lint.out;

        const CommandResult in = questions({"import", board.dir(), "1", fixture(c.file)});
        ASSERT_EQ(in.status, 0) << in.out << in.err;
        const std::vector<Record> first = board.records(1);
        const AlternatesByNumber firstAlternates = board.alternates(1);
        EXPECT_EQ(first.size(), c.questions);
        EXPECT_EQ(firstAlternates.size(), c.withAlternates);
        EXPECT_TRUE(anyTextHolds(first, firstAlternates, c.storedPart));

        const std::string exported = board.path("exported").string();
        std::vector<std::string> words = {"export", board.dir(), "1",     "--format",
                                          c.format, "--output",  exported};
        words.insert(words.end(), c.exportWords.begin(), c.exportWords.end());
        const CommandResult out = questions(words);
        EXPECT_EQ(out.status, 0) << out.err;
        EXPECT_EQ(holds(out.err, "not written"), !c.exportKeepsAlternates && c.withAlternates > 0)
            << out.err;

        const CommandResult again = questions({"import", board.dir(), "2", exported});
        EXPECT_EQ(again.status, 0) << again.out << again.err;
        EXPECT_TRUE(holds(again.out, std::string("format ") + c.format + " (guessed")) << again.out;
        EXPECT_EQ(board.records(2), first);
        EXPECT_EQ(board.alternates(2),
                  c.exportKeepsAlternates ? firstAlternates : AlternatesByNumber{});
    }
}

// How many of each kind went in; --no-choices leaves the items with choices out.
TEST(Fixtures, KindsCounted) {
    FixtureBoard board;
    const CommandResult all = questions({"import", board.dir(), "1", fixture("choices.txt")});
    EXPECT_TRUE(holds(all.out,
                      "stored 3 questions in room 1 as numbers 1 to 3 (0 plain, 2 with "
                      "their choices listed, 1 true or false); 0 left out"))
        << all.out;
    const CommandResult none =
        questions({"import", board.dir(), "2", fixture("opentdb.json"), "--no-choices"});
    EXPECT_EQ(none.status, 2) << none.out;
    EXPECT_TRUE(holds(none.out, "4 items with choices left out, as --no-choices asks")) << none.out;
    EXPECT_TRUE(board.records(2).empty());
}

// What no format explains is refused with the candidates' reasons; a pack of which nothing can
// be read stores nothing and says so; both exit 2.
TEST(Fixtures, NothingStoredWrong) {
    FixtureBoard board;
    const struct {
        const char* name;
        std::string text;
        const char* saying;
    } cases[] = {
        {"choices-no-q.txt", "^ Kabul\nA Tirana\nB Kabul\nC Algiers\nD Luanda\n",
         "cannot tell its format: no format explains most lines (json: "},
        {"settings.ini", "name = quiz\nlevel = 2\ncolour = red\n", "pairs: 3 of the first 3"},
        {"nothing.star", "no star here\nnor here\nnor here either\n",
         "no question could be read from"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(board.path(c.name)) << c.text;
        const std::string path = board.path(c.name).string();
        std::vector<std::string> words = {"import", board.dir(), "3", path};
        if (std::string(c.name) == "nothing.star") words.insert(words.end(), {"--format", "star"});
        const CommandResult result = questions(words);
        EXPECT_EQ(result.status, 2);
        EXPECT_TRUE(holds(result.out + result.err, c.saying)) << result.out << result.err;
        EXPECT_FALSE(holds(result.out, "0 left out")) << result.out;
        EXPECT_TRUE(board.records(3).empty());
    }
}

// A check that would refuse good questions is set aside for one import, and said so.
TEST(Fixtures, KeepSetsACheckAside) {
    FixtureBoard board;
    std::ofstream(board.path("given.star")) << "Which city is Paris?*Paris\nRed planet?*Mars\n";
    const std::string pack = board.path("given.star").string();
    const CommandResult refused = questions({"import", board.dir(), "1", pack});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(board.records(1).size(), 1u);
    const CommandResult kept =
        questions({"import", board.dir(), "2", pack, "--keep", "answer-in-question"});
    EXPECT_EQ(kept.status, 0) << kept.out;
    EXPECT_TRUE(holds(kept.out,
                      ":1: the answer stands in its own question (kept: --keep "
                      "answer-in-question)"))
        << kept.out;
    EXPECT_TRUE(holds(kept.out, "1 question stored although a check said no")) << kept.out;
    EXPECT_EQ(board.records(2).size(), 2u);
    EXPECT_EQ(questions({"import", board.dir(), "3", pack, "--keep", "length"}).status, 2);
}

// An unnamed room is named in the report, with the option to set; a room that judges exactly
// is told that the alternates wait for the lenient rule.
TEST(Fixtures, RoomWarnings) {
    FixtureBoard board;
    const CommandResult named = questions({"import", board.dir(), "1", fixture("trivia.yaml")});
    EXPECT_FALSE(holds(named.out, "has no name")) << named.out;
    EXPECT_TRUE(holds(named.out, "option 122 (ANSRULE1) is `lenient`")) << named.out;
    const CommandResult unnamed =
        questions({"import", board.dir(), "7", fixture("answerfirst.txt"), "--dry-run"});
    EXPECT_TRUE(holds(unnamed.out,
                      "room 7 has no name in QZMOOT.MCV, so callers cannot see it "
                      "until it is named: give option 34 (GAME7) a name"))
        << unnamed.out;
    EXPECT_FALSE(holds(unnamed.out, "ANSRULE")) << unnamed.out;
}

// In one-line JSON a problem names its item.
TEST(Fixtures, ItemsInReports) {
    FixtureBoard board;
    std::ofstream(board.path("one.json"))
        << "[{\"question\":\"Fine?\",\"answer\":\"yes\"},{\"question\":\"Lost\"},"
           "{\"question\":\"Which city is Paris?\",\"answer\":\"Paris\"}]";
    const CommandResult lint = questions({"lint", board.path("one.json").string()});
    EXPECT_EQ(lint.status, 1);
    EXPECT_TRUE(holds(lint.out, "one.json:1: item 2: no \"answer\" string")) << lint.out;
    EXPECT_TRUE(holds(lint.out, "one.json:1: item 3: the answer stands in its own question"))
        << lint.out;
}

}  // namespace
