// The pack formats in memory: what each reader takes from a small text (and where it finds
// problems), the guess of the format, and every format written and read back unchanged.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "questions/PackFormats.h"
#include "questions/PlayableChoices.h"

namespace {

using packs::PackEntry;
using packs::PackFormat;

// Tables of small packs drive packs::readPack, packs::guessPackFormat and packs::writePack, and
// the loops compare what comes back with the rows. The reader tests match entries by position and
// problems by line, so the rows list both in the order in which the reader reports them. The
// writer tests feed the text of writePack straight into readPack, which makes the reader the judge
// of the writer. There the line of an entry serves as its name in the list of what was left out.
// The tests share constant tables and small option builders, and pass no state from one to the
// next.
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
        // A failed ASSERT leaves the whole test, so the cases after it are not run; a failed
        // EXPECT lets the loop go on.
        ASSERT_TRUE(read.readable) << read.cause;
        // The loop below indexes both lists up to the expected size, so the sizes must agree
        // first.
        ASSERT_EQ(read.entries.size(), c.entries.size());
        for (std::size_t i = 0; i < c.entries.size(); ++i) {
            EXPECT_EQ(read.entries[i].question, c.entries[i].question);
            EXPECT_EQ(read.entries[i].answer, c.entries[i].answer);
            EXPECT_EQ(read.entries[i].line, c.entries[i].line);
        }
        // Comparing whole lists of lines checks the number of problems, their order and any
        // repeats at once.
        std::vector<long> lines;
        for (const packs::PackProblem& problem : read.problems) lines.push_back(problem.line);
        EXPECT_EQ(lines, c.problemLines);
    }
}

// `alternates` is indexed with the same number as `entries`, so a row needs one list for each
// entry, an empty one where no alternates are expected; a missing list would be read past the end.
struct ReadWithOptions {
    const char* name;
    PackFormat format;
    packs::PackOptions options;
    std::string text;
    std::vector<Expected> entries;
    std::vector<std::vector<std::string>> alternates;  // by entry
    std::vector<long> problemLines;
    std::size_t notes;
};

packs::PackOptions answerFirst() {
    packs::PackOptions options;
    options.answerFirst = true;
    return options;
}
// With `first` set both flags apply: in `Paris|Paname|Capital of France?` the last field is the
// question, the first is the answer and the one between is an alternate.
packs::PackOptions severalAnswers(bool first = false) {
    packs::PackOptions options;
    options.severalAnswers = true;
    options.answerFirst = first;
    return options;
}
// Columns count from 1: columns(3, 1, ',') takes `Capital of France?` as the question and `Paris`
// as the answer from `Paris,x,Capital of France?`. The CSV case leaves the delimiter at 0 and its
// text is still split at the comma.
packs::PackOptions columns(int question, int answer, char delimiter = 0) {
    packs::PackOptions options;
    options.questionColumn = question;
    options.answerColumn = answer;
    options.delimiter = delimiter;
    return options;
}
// Items with choices are then skipped and counted in a note, not reported as problems; a plain
// question in the same pack is still read.
packs::PackOptions noChoices() {
    packs::PackOptions options;
    options.choices = false;
    return options;
}

const ReadWithOptions OPTION_CASES[] = {
    {"yaml: answers listed, metadata keys not questions",
     PackFormat::Yaml,
     {},
     "AUTHOR: me\nCONFIG:\n  x: 1\nCapital of France?:\n- Paris\n- Paname\nYear?: 1066\n"
     "Broken?: {a: b}\n",
     {{"Capital of France?", "Paris", 4}, {"Year?", "1066", 7}},
     {{"Paname"}, {}},
     {8},
     1},
    {"star with the answer first: split at the first star",
     PackFormat::Star,
     answerFirst(),
     "Paris*Capital of France?\n42*What is 6*7?\n# a comment\n",
     {{"Capital of France?", "Paris", 1}, {"What is 6*7?", "42", 2}},
     {{}, {}},
     {},
     1},
    {"pipe with several answers, and the answers first",
     PackFormat::Pipe,
     severalAnswers(true),
     "Paris|Paname|Capital of France?\n",
     {{"Capital of France?", "Paris", 1}},
     {{"Paname"}},
     {},
     0},
    {"star with several answers: blanks, repeats and empty ones dropped",
     PackFormat::Star,
     severalAnswers(),
     "Spider legs? * 8 * eight * EIGHT **\n",
     {{"Spider legs?", "8", 1}},
     {{"eight"}},
     {},
     0},
    {"blocks: comments, unstored labels counted, answer marks",
     PackFormat::Blocks,
     {},
     "# comment\nCategory: Music\nQuestion: Abbey Road band?\nAnswer: The #Beatles#\n"
     "Tip: B...\nTip: Be...\nRegexp: beatles\n\nQuestion: C sharp?\nAnswer: C#\nHint: x\n",
     {{"Abbey Road band?", "The Beatles", 3}, {"C sharp?", "C#", 9}},
     {{"Beatles"}, {}},
     {11},
     4},
    {"choices: continued question, letter answer, true/false, faults",
     PackFormat::Choices,
     {},
     "#Q Which is\na mammal?\n^ B\nA Shark\nB Whale\n\n#Q Sun is a star.\n^ True\nA True\n"
     "B False\n\n#Q No answer here\nA x\n\nstray line\n#Q Odd?\n^ Z\nA y\nB w\n",
     {{"Which is a mammal? (Whale or Shark)", "Whale", 1},
      {"True or false: Sun is a star.", "True", 7}},
     {{}, {}},
     {12, 15, 16},
     0},
    {"choices left out on request",
     PackFormat::Choices,
     noChoices(),
     "#Q Pick one?\n^ A\nA A\nB B\n\n#Q Plain?\n^ yes\n",
     {{"Plain?", "yes", 6}},
     {{}},
     {},
     1},
    {"tsv: Anki headers, HTML stripped, a taken column skipped, a comment",
     PackFormat::Tsv,
     {},
     "#separator:semicolon\n#html:true\n#guid column:1\n#notetype:Basic\n"
     "g1;\"<b>Bold</b> &amp; <br>new?\";\"Yes&nbsp;\"\n# note\ng2;\"Quoted; with separator\";ok\n"
     "g3\n",
     {{"Bold & new?", "Yes", 5}, {"Quoted; with separator", "ok", 7}},
     {{}, {}},
     {8},
     2},
    {"tsv by columns with another delimiter",
     PackFormat::Tsv,
     columns(3, 1, ','),
     "Paris,x,Capital of France?\n",
     {{"Capital of France?", "Paris", 1}},
     {{}},
     {},
     0},
    {"csv without a header, by columns",
     PackFormat::Csv,
     columns(2, 1),
     "Paris,\"Capital, of France?\"\n",
     {{"Capital, of France?", "Paris", 1}},
     {{}},
     {},
     0},
    {"json: answers lists, alternates, Jeopardy items cleaned, items named",
     PackFormat::Json,
     {},
     "[{\"question\": \"Q1\", \"answers\": [\"A\", \"B\"]},"
     " {\"question\": \"Q2\", \"answer\": \"C\", \"alternates\": [\"D\", true]},"
     " {\"show_number\": \"1\", \"question\": \"'<i>Italic</i> &amp; quoted'\", "
     "\"answer\": \"<b>x</b>\"}, {\"answer\": \"lost\"}]",
     {{"Q1", "A", 1}, {"Q2", "C", 1}, {"Italic & quoted", "x", 1}},
     {{"B"}, {"D"}, {}},
     {1, 1},
     0},
};

// The formats and layouts beyond one question and one answer per record: other answers,
// choices, comments, counted notes.
TEST(Readers, LayoutsAndAlternates) {
    for (const ReadWithOptions& c : OPTION_CASES) {
        SCOPED_TRACE(c.name);
        // The options belong to the row because the same text can be read in two ways: without
        // answerFirst, `Paris*Capital of France?` would make Paris the question.
        const packs::PackRead read = packs::readPack(c.text, c.format, c.options);
        ASSERT_TRUE(read.readable) << read.cause;
        ASSERT_EQ(read.entries.size(), c.entries.size());
        for (std::size_t i = 0; i < c.entries.size(); ++i) {
            EXPECT_EQ(read.entries[i].question, c.entries[i].question);
            EXPECT_EQ(read.entries[i].answer, c.entries[i].answer);
            EXPECT_EQ(read.entries[i].line, c.entries[i].line);
            // The index is printed because the trace names the case but not the entry in it.
            EXPECT_EQ(read.entries[i].alternates, c.alternates[i]) << i;
        }
        std::vector<long> lines;
        for (const packs::PackProblem& problem : read.problems) lines.push_back(problem.line);
        EXPECT_EQ(lines, c.problemLines);
        // The number of notes is compared and not their wording, so a new kind of note in a reader
        // changes these counts.
        EXPECT_EQ(read.notes.size(), c.notes);
    }
}

// Separators by name or as one character; the quote and line ends are none.
TEST(Readers, DelimiterNames) {
    // `Semicolon` shows that case does not matter in a name, `#` that a single character stands
    // for itself, and `tabs` that a longer word is not taken for the name it starts with.
    const struct {
        const char* name;
        bool known;
        char delimiter;
    } cases[] = {
        {"tab", true, '\t'}, {"Semicolon", true, ';'}, {"pipe", true, '|'}, {"#", true, '#'},
        {"\"", false, 0},    {"\n", false, 0},         {"tabs", false, 0},  {"", false, 0}};
    for (const auto& c : cases) {
        char delimiter = 0;
        EXPECT_EQ(packs::parseDelimiterName(c.name, delimiter), c.known) << c.name;
        // The delimiter is compared after a success alone, so nothing is promised about its value
        // when the name is refused.
        if (c.known) {
            EXPECT_EQ(delimiter, c.delimiter) << c.name;
        }
    }
}

// In a format of items a problem names its item, which is all that tells items of one line
// apart.
TEST(Readers, ItemsNamed) {
    const packs::PackRead read = packs::readPack(
        "[{\"question\": \"a\", \"answer\": \"b\"}, 7, {\"question\": \"c\"}]", PackFormat::Json);
    ASSERT_EQ(read.problems.size(), 2u);
    EXPECT_EQ(read.problems[0].item, 2);
    EXPECT_EQ(read.problems[1].item, 3);
    // at() throws on an empty list, which fails the test, where [] would be undefined.
    EXPECT_EQ(read.entries.at(0).item, 1);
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
        {PackFormat::Yaml, "a: [b\n", "line "},
        {PackFormat::Yaml, "- just\n- a list\n", "the YAML text is no mapping"},
        {PackFormat::OpenTdb, "{\"response_code\": 1, \"results\": []}",
         "the Open Trivia Database answered with response code 1 (no results"},
        {PackFormat::OpenTdb, "{\"results\": 3}", "the JSON text has no \"results\" list"},
        {PackFormat::OpenTdb, "{\n\"results\": [\n}", "line 3"},
    };
    for (const auto& c : cases) {
        const packs::PackRead read = packs::readPack(c.text, c.format);
        EXPECT_FALSE(read.readable) << c.text;
        // rfind from position 0 can match at the start alone, so this is a prefix test; the rest
        // of the message may change freely.
        EXPECT_EQ(read.cause.rfind(c.causeStart, 0), 0u) << read.cause;
    }
}

// A separator must stand on most of the lines: three lines of four with a star give Star, but two
// of four give Pairs. One star inside a question, as in `6*7?|42`, does not outweigh a bar on all
// three lines. Text that fits nothing else, even the empty text, falls back to Pairs in
// guessPackFormat.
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
        // A reason is expected for the fallback as well, not just for a format that was
        // recognised.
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
    // OpenTdb is absent because the entries here are plain questions, which it cannot carry. A new
    // format that carries plain text belongs in this list.
    for (PackFormat format :
         {PackFormat::Pairs, PackFormat::Star, PackFormat::Backtick, PackFormat::Pipe,
          PackFormat::Blocks, PackFormat::Csv, PackFormat::Json, PackFormat::Yaml,
          PackFormat::Choices, PackFormat::Tsv}) {
        SCOPED_TRACE(packs::packFormatName(format));
        std::vector<packs::PackProblem> problems;
        const std::string text = packs::writePack(ROUND_TRIP_ENTRIES, format, problems);
        EXPECT_TRUE(problems.empty());
        const packs::PackRead read = packs::readPack(text, format);
        ASSERT_TRUE(read.readable) << read.cause;
        // The message is evaluated only when the check fails, so front() is never called on an
        // empty list.
        EXPECT_TRUE(read.problems.empty()) << read.problems.front().text;
        ASSERT_EQ(read.entries.size(), ROUND_TRIP_ENTRIES.size()) << text;
        for (std::size_t i = 0; i < read.entries.size(); ++i) {
            EXPECT_EQ(read.entries[i].question, ROUND_TRIP_ENTRIES[i].question);
            EXPECT_EQ(read.entries[i].answer, ROUND_TRIP_ENTRIES[i].answer);
        }
        std::string reason;
        // The written text must also be recognised without naming its format, although its
        // questions hold the separators of other formats.
        EXPECT_EQ(packs::guessPackFormat(text, reason), format) << reason;
    }
}

// Alternates and choices survive the formats that carry them; the Open Trivia Database's format
// carries only questions made of choices.
PackEntry playableEntry(const char* question, const char* right,
                        const std::vector<std::string>& wrong, long line) {
    // The question text comes from the same function that the shipped code uses for choices, so
    // the test does not fix the wording or order of the listing, only that it survives the round
    // trip.
    const packs::PlayableItem item = packs::playableItem(question, right, wrong);
    return {item.question, item.answer, line, {}, item.kind};
}

TEST(Writers, AlternatesAndChoices) {
    // The numbers 1 to 4 name the entries in `leftOut`. Entries 1 and 4 have alternates but no
    // wrong choices, which is why OpenTdb leaves out just these two and gives two entries back.
    const std::vector<PackEntry> entries = {
        {"Capital of France?", "Paris", 1, {"Paname", "Lutetia"}},
        playableEntry("Which sport is played at Wimbledon?", "Tennis", {"Golf", "Polo"}, 2),
        playableEntry("The sun is a star.", "True", {"False"}, 3),
        {"Blocks mark a part", "The Beatles", 4, {"Beatles"}},
    };
    const struct {
        PackFormat format;
        packs::PackOptions options;
        std::vector<long> leftOut;
        bool alternates;  // every alternate comes back
    } cases[] = {
        {PackFormat::Yaml, {}, {}, true},
        {PackFormat::Json, {}, {}, true},
        {PackFormat::Star, severalAnswers(), {}, true},
        {PackFormat::Pipe, severalAnswers(true), {}, true},
        {PackFormat::Choices, {}, {}, false},
        {PackFormat::OpenTdb, {}, {1, 4}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(packs::packFormatName(c.format));
        std::vector<packs::PackProblem> problems;
        const std::string text = packs::writePack(entries, c.format, problems, c.options);
        std::vector<long> lines;
        for (const packs::PackProblem& problem : problems) lines.push_back(problem.line);
        EXPECT_EQ(lines, c.leftOut);
        // The options must be those of the writing: a star line with several answers, read with
        // the defaults, would be split at its last star and lose its first answer to the question.
        const packs::PackRead read = packs::readPack(text, c.format, c.options);
        ASSERT_EQ(read.entries.size(), entries.size() - c.leftOut.size()) << text;
        for (const PackEntry& back : read.entries) {
            // Entries are matched by question, since some may be left out and the lines are new;
            // this needs the questions in the table to differ.
            const auto same = std::find_if(entries.begin(), entries.end(), [&](const PackEntry& e) {
                return e.question == back.question;
            });
            // The iterator is dereferenced below, so a question that was not found must stop the
            // test here.
            ASSERT_NE(same, entries.end()) << back.question;
            EXPECT_EQ(back.answer, same->answer);
            if (c.alternates) {
                EXPECT_EQ(back.alternates, same->alternates);
            }
            // The kind is compared for questions made of choices; for a plain one it is left open.
            if (same->kind != packs::QuestionKind::Plain) {
                EXPECT_EQ(back.kind, same->kind);
            }
        }
    }
    // The blocks format marks the one alternate that is a part of the answer.
    std::vector<packs::PackProblem> problems;
    const packs::PackRead blocks = packs::readPack(
        packs::writePack({entries[3]}, PackFormat::Blocks, problems), PackFormat::Blocks);
    ASSERT_EQ(blocks.entries.size(), 1u);
    EXPECT_EQ(blocks.entries[0].alternates, std::vector<std::string>{"Beatles"});
}

// What a format cannot carry is left out and named.
TEST(Writers, CannotCarry) {
    // Star is split at the last star, so `Stars*a*b` would come back as the question `Stars*a`
    // with the answer `b`. ` padded` would lose its space in the formats that trim, while pairs,
    // CSV and JSON keep it.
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
        // An entry that was reported must be absent from the text too: for Star two of the four
        // are left out and two are read back.
        EXPECT_EQ(packs::readPack(text, c.format).entries.size(),
                  entries.size() - c.leftOut.size());
    }
}

}  // namespace
