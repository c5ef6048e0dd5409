// The message file parser and the options read through the host: well-formed files, a table
// of malformed ones with the line and reason each must give, and options asked for wrongly.
#include <gtest/gtest.h>

#include "platform/host/BbsHost.h"
#include "platform/host/MessageFile.h"
#include "tests/host/HostTestSupport.h"

namespace {

using namespace std::literals;

// Checks message files at two levels. The `McvParse` and `BadMcv` tests give text straight to
// `parseMessageFile`, which fills a `MessageFile` or an error with file, line and reason. The
// `Options` tests write a real file and open it through the host; that makes its block the current
// one, which the option calls, `formatMessage` and `checkMessages` then read. There a failure goes
// to the environment as a fatal report, which it throws as `hosttest::Fatal`, so the tests compare
// the message text.
MessageFile parseOk(const std::string& text) {
    MessageFile file;
    host::MessageFileError error;
    // An expectation, because the ASSERT macros need a function that returns void. After a failure
    // the caller still goes on with whatever the parser left in `file`.
    EXPECT_TRUE(host::parseMessageFile(text, "T.MCV", file, error)) << error.text();
    return file;
}

TEST(McvParse, KindsValuesLineEnds) {
    MessageFile file = parseOk(
        "# options\n"
        "5   TICKSECS  num 5 60  { 15 }\n"
        "11  FORCEOK   yes       {no}   # trailing comment\n"
        "13  GAME0     text      {General}\n"
        "45  LOGON     msg       {\\e[1mHi\\e[0m \\{x\\} \\\\\n"
        "second line}\n"
        "46  EMPTY     msg {}\r\n"
        "47  CRLF      msg {a\r\nb}\r\n");
    ASSERT_EQ(file.entries.size(), 6u);
    EXPECT_EQ(file.entries.at(5).numberValue, 15);
    EXPECT_EQ(file.entries.at(5).min, 5);
    EXPECT_EQ(file.entries.at(5).max, 60);
    EXPECT_EQ(file.entries.at(11).numberValue, 0);
    EXPECT_EQ(file.entries.at(13).value, "General");
    EXPECT_EQ(file.entries.at(45).value, "\x1b[1mHi\x1b[0m {x} \\\rsecond line");
    EXPECT_EQ(file.entries.at(45).line, 5);
    EXPECT_EQ(file.entries.at(46).value, "");
    EXPECT_EQ(file.entries.at(46).line, 7);
    EXPECT_EQ(file.entries.at(47).value, "a\rb");
}

// Negative bounds and case of kind and yes.
TEST(McvParse, NegativeBoundsAndCase) {
    MessageFile file = parseOk("1 A NUM -10 -2 {-5}\n2 B Yes {yEs}\n");
    EXPECT_EQ(file.entries.at(1).numberValue, -5);
    EXPECT_EQ(file.entries.at(2).numberValue, 1);
}

struct Malformed {
    const char* name;
    // A view rather than a C string, so that the row with a NUL byte keeps the text after it.
    std::string_view text;
    int line;
    const char* reason;  // a piece of the reason
};

const Malformed MALFORMED[] = {
    {"no_number", "ABC msg {x}\n", 1, "bad entry number"},
    {"number_too_big", "40000 A msg {x}\n", 1, "bad entry number"},
    {"negative_number", "-3 A msg {x}\n", 1, "bad entry number"},
    {"no_name", "\n\n7\n", 3, "has no name"},
    {"no_kind", "7 NAME {x}\n", 1, "no kind"},
    {"unknown_kind", "7 NAME number 1 2 {1}\n", 1, "unknown kind \"number\""},
    {"num_without_bounds", "7 NAME num {1}\n", 1, "two bounds"},
    {"num_bad_bound", "7 NAME num 1 x {1}\n", 1, "two bounds"},
    {"num_bounds_reversed", "7 NAME num 9 1 {5}\n", 1, "above upper bound"},
    {"no_brace", "7 NAME text General\n", 1, "no value in braces"},
    {"brace_on_next_line", "7 NAME text\n{General}\n", 1, "no value in braces"},
    {"unterminated", "1 A msg {ok}\n2 B msg {open\nstill open\n", 2, "not closed"},
    {"bare_open_brace", "1 A msg {a\n{b}\n", 2, "unescaped {"},
    {"unknown_escape", "1 A msg {a\\nb}\n", 1, "unknown escape \\n"},
    {"escape_at_line_end", "1 A msg {a\\\nb}\n", 1, "unknown escape a line end"},
    {"text_after_value", "1 A msg {a} b\n", 1, "unexpected text"},
    {"num_not_a_number", "\n5 TICK num 5 60 {fifteen}\n", 2, "is not a number"},
    {"num_out_of_bounds", "5 TICK num 5 60 {61}\n", 1, "outside its bounds 5 to 60"},
    {"num_below_bounds", "5 TICK num 5 60 {4}\n", 1, "outside its bounds"},
    {"yes_not_yes_or_no", "11 FORCE yes {maybe}\n", 1, "is not YES or NO"},
    {"duplicate", "1 A msg {a}\n\n1 B msg {b}\n", 3, "defined twice (first on line 1)"},
    {"nul_in_value", "1 A msg {a\0b}\n"sv, 1, "NUL byte"},
};

// GoogleTest finds this through the argument's namespace and prints the row's name in place of its
// raw bytes, so it has to stay beside `Malformed`.
void PrintTo(const Malformed& m, std::ostream* out) {
    *out << m.name;
}

class BadMcv : public testing::TestWithParam<Malformed> {};

// A malformed message file is refused with the line and the reason.
TEST_P(BadMcv, Line) {
    const Malformed& m = GetParam();
    std::string text(m.text);
    MessageFile file;
    host::MessageFileError error;
    // Stops here if the file is accepted, since the error's fields mean nothing then.
    ASSERT_FALSE(host::parseMessageFile(text, "BAD.MCV", file, error));
    EXPECT_EQ(error.file, "BAD.MCV");
    EXPECT_EQ(error.line, m.line) << error.text();
    EXPECT_NE(error.reason.find(m.reason), std::string::npos) << error.text();
    // Searching backwards from position 0 can match only at the start, so this checks a prefix.
    EXPECT_EQ(error.text().rfind("BAD.MCV line " + std::to_string(m.line) + ": ", 0), 0u);
}

// The row names become test names, so they must be unique and use only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(, BadMcv, testing::ValuesIn(MALFORMED),
                         [](const testing::TestParamInfo<Malformed>& param) {
                             return param.param.name;
                         });

// Options and messages asked for through the host services, with a throwing environment.
class Options : public testing::Test {
protected:
    void SetUp() override { host::startHost(2, environment); }
    // Opening makes the new block current, so the calls that follow read from it. The file stays
    // on disk until the next `open` or the end of the test, which lets tests use its path in the
    // expected text.
    MessageBlock open(const std::string& text) {
        file.reset();  // the one before goes first: both have the same path
        file = std::make_unique<hosttest::TempFile>("OPTS.MCV", text);
        return openMessageFile(file->path().c_str());
    }
    // Takes a plain function pointer, so the lambdas passed in cannot capture anything. If the
    // call returns normally the result is empty, and the caller's search for a piece of the report
    // then fails the test.
    std::string fatalOf(void (*call)()) {
        try {
            call();
        } catch (const hosttest::Fatal& f) {
            return f.what();
        }
        return "";
    }
    hosttest::RecordingEnvironment environment;
    std::unique_ptr<hosttest::TempFile> file;
};

const char OPTIONS[] =
    "2 KEY text {Sysop}\n5 TICK num 5 60 {15}\n11 FORCE yes {YES}\n43 LOGON yes {No}\n45 HI msg "
    "{hi %s}\n";

TEST_F(Options, ReadsEachKind) {
    open(OPTIONS);
    EXPECT_EQ(numericOption(5, 5, 60), 15);
    // The caller's bounds are inclusive at both ends: 15 passes a range of 15 to 15.
    EXPECT_EQ(numericOption(5, 15, 15), 15);
    EXPECT_EQ(yesNoOption(11), 1);
    EXPECT_EQ(yesNoOption(43), 0);
    EXPECT_STREQ(stringOption(2), "Sysop");
}

// A bounds mismatch, a missing option and a wrong kind stop the board.
TEST_F(Options, BadOptionStopsBoard) {
    open(OPTIONS);
    // The value 15 is within the file's own bounds of 5 to 60. It is the range asked for in the
    // call, 20 to 60, that refuses it.
    std::string outside = fatalOf([] { numericOption(5, 20, 60); });
    EXPECT_NE(
        outside.find("line 2: entry 5 (TICK) is 15, but the module needs a value from 20 to 60"),
        std::string::npos)
        << outside;
    EXPECT_NE(fatalOf([] { numericOption(6, 1, 10); }).find("entry 6 is missing"),
              std::string::npos);
    EXPECT_NE(fatalOf([] {
                  yesNoOption(2);
              }).find("entry 2 (KEY) is text, but the module reads it as yes"),
              std::string::npos);
    // Text and msg are separate kinds: `stringOption` refuses a msg entry, and `formatMessage`
    // below refuses a text one.
    EXPECT_NE(fatalOf([] { stringOption(45); }).find("is msg"), std::string::npos);
    EXPECT_NE(fatalOf([] { formatMessage(46); }).find("entry 46 is missing"), std::string::npos);
    EXPECT_NE(fatalOf([] { formatMessage(2); }).find("is text"), std::string::npos);
}

// Opening a malformed or missing file stops with file and line.
TEST_F(Options, BadFileGivesFileLine) {
    hosttest::TempFile bad("BADOPTS.MCV", "5 TICK num 5 60 {15}\n6 HINTS num 1 10 {11}\n");
    try {
        openMessageFile(bad.path().c_str());
        FAIL() << "no fatal report";
    } catch (const hosttest::Fatal& f) {
        // The file's first entry is good; the whole file is still refused for the second, whose
        // value 11 is above its own bound of 10.
        EXPECT_EQ(std::string(f.what()),
                  "Message file error: " + bad.path() +
                      " line 2: entry 6 (HINTS): value 11 is outside its bounds 1 to 10");
    }
    EXPECT_THROW(openMessageFile("/nonexistent/NOPE.MCV"), hosttest::Fatal);
}

// checkMessages against a small table: each file below is refused at its first misfit with the
// line and the reason, or taken (an empty `refusal`).
const EntrySpec CHECKED[] = {
    {2, "KEY", EntryKind::Text, 0, 0, "", nullptr},
    {5, "TICK", EntryKind::Number, 5, 60, "", nullptr},
    {11, "FORCE", EntryKind::YesNo, 0, 0, "", nullptr},
    {45, "HI", EntryKind::Message, 0, 0, "sd", nullptr},
};

struct CheckCase {
    const char* what;
    const char* file;
    const char* refusal;  // the whole text after "Message file error: <path>"; "" when taken
};

// A file may be stricter than the module but not looser: bounds of 10 to 20 fit inside 5 to 60,
// while 1 to 100 is refused even though its value 15 would do. A message may use fewer conversions
// than the module passes, as long as they follow the same order from the start: for "sd", %s alone
// fits and %d %s does not. A missing entry has no line to report, so its refusal gives only the
// path.
const CheckCase CHECK_CASES[] = {
    {"fits", "2 K text {S}\n5 T num 5 60 {15}\n11 F yes {NO}\n45 H msg {%s has %d}\n", ""},
    {"narrower bounds and fewer conversions fit",
     "2 K text {S}\n5 T num 10 20 {15}\n11 F yes {NO}\n45 H msg {%-10s}\n", ""},
    {"no conversions fit", "2 K text {S}\n5 T num 5 60 {15}\n11 F yes {NO}\n45 H msg {hi}\n", ""},
    {"entries the module does not read are left alone",
     "1 X num 0 9 {1}\n2 K text {S}\n5 T num 5 60 {15}\n11 F yes {NO}\n45 H msg {%s}\n", ""},
    {"missing", "2 K text {S}\n11 F yes {NO}\n45 H msg {%s}\n",
     ": entry 5 (TICK) is missing (the module needs it as num)"},
    {"wrong kind", "2 K text {S}\n5 T text {15}\n11 F yes {NO}\n45 H msg {%s}\n",
     " line 2: entry 5 (T) is text, but the module reads it as num"},
    {"bounds wider than the module's",
     "2 K text {S}\n5 T num 1 100 {15}\n11 F yes {NO}\n45 H msg {%s}\n",
     " line 2: entry 5 (T) allows 1 to 100, but the module takes only 5 to 60"},
    {"a conversion too many",
     "2 K text {S}\n5 T num 5 60 {15}\n11 F yes {NO}\n\n45 H msg {%s %d %d}\n",
     " line 5: entry 45 (H) has conversions for text, number, number, but the module passes "
     "text, number"},
    {"conversions in the wrong order",
     "2 K text {S}\n5 T num 5 60 {15}\n11 F yes {NO}\n45 H msg {%d %s}\n",
     " line 4: entry 45 (H) has conversions for number, text, but the module passes text, number"},
    {"an unknown conversion", "2 K text {S}\n5 T num 5 60 {15}\n11 F yes {NO}\n45 H msg {100%!}\n",
     " line 4: entry 45 (H): unknown conversion \"%!\" (write %% for a percent sign)"},
};

TEST_F(Options, CheckFirstMisfit) {
    for (const CheckCase& c : CHECK_CASES) {
        open(c.file);
        std::string refusal;
        try {
            // Works on the current block, which `open` has just set to this row's file.
            checkMessages(CHECKED, static_cast<int>(std::size(CHECKED)));
        } catch (const hosttest::Fatal& f) {
            refusal = f.what();
        }
        if (c.refusal[0] == '\0')
            EXPECT_EQ(refusal, "") << c.what;
        else
            EXPECT_EQ(refusal, "Message file error: " + file->path() + c.refusal) << c.what;
    }
}

// A spec with a fallback lets a file without the entry load: the block then holds the fallback,
// parsed as the file's own entries are. The file's own entry wins, and is checked as any other.
// Fallbacks stand in for entries an older file lacks.
TEST_F(Options, FallbackForOlderFile) {
    // The last field is the fallback. A null one, as for TICK, makes the entry compulsory.
    const EntrySpec withFallbacks[] = {
        {5, "TICK", EntryKind::Number, 5, 60, "", nullptr},
        {117, "ROUNDS", EntryKind::Number, 1, 9, "", "3"},
        {118, "SHOWN", EntryKind::YesNo, 0, 0, "", "yes"},
        {119, "BYE", EntryKind::Message, 0, 0, "s", "\\e[1m%s left\\e[0m"},
    };
    // Entries 117 and 119 are absent and take their fallbacks. Entry 118 is present, so its NO
    // wins over the fallback "yes" and reads as 0.
    open("5 T num 5 60 {15}\n118 S yes {NO}\n");
    checkMessages(withFallbacks, static_cast<int>(std::size(withFallbacks)));
    EXPECT_EQ(numericOption(117, 1, 9), 3);
    EXPECT_EQ(yesNoOption(118), 0);
    formatMessage(119, "alice");
    sendOutput(0);
    EXPECT_EQ(environment.delivered, (std::vector<std::string>{"0:\x1b[1malice left\x1b[0m"}));

    // The value 3 would fit, but the entry's lower bound of 0 is below the module's 1. Having a
    // fallback does not excuse an entry that is in the file.
    open("5 T num 5 60 {15}\n117 R num 0 9 {3}\n");
    EXPECT_NE(fatalOf([] {
                  const EntrySpec rounds[] = {{117, "ROUNDS", EntryKind::Number, 1, 9, "", "3"}};
                  checkMessages(rounds, 1);
              }).find("line 2: entry 117 (R) allows 0 to 9, but the module takes only 1 to 9"),
              std::string::npos);
}

// A fallback that does not fit its own spec stops start-up.
TEST_F(Options, BadFallbackStops) {
    // One fault each: 12 is above the bound of 9, %s asks for an argument the module does not
    // pass, and the brace is not escaped.
    const EntrySpec broken[][1] = {
        {{117, "ROUNDS", EntryKind::Number, 1, 9, "", "12"}},
        {{118, "BYE", EntryKind::Message, 0, 0, "", "%s left"}},
        {{119, "OPEN", EntryKind::Text, 0, 0, "", "a { b"}},
    };
    for (const auto& spec : broken) {
        // The file has none of the three entries, so each check has to turn to the fallback.
        open("5 T num 5 60 {15}\n");
        std::string refusal;
        try {
            checkMessages(spec, 1);
        } catch (const hosttest::Fatal& f) {
            refusal = f.what();
        }
        EXPECT_NE(refusal.find("the module's fallback"), std::string::npos)
            << spec[0].number << ": " << refusal;
    }
}

TEST_F(Options, SelectRestoreBlocks) {
    MessageBlock first = open("1 A text {first}\n");
    // Needs a name of its own and a direct call, because `open` would delete the first file before
    // writing the next.
    hosttest::TempFile other("OTHER.MCV", "1 A text {second}\n");
    MessageBlock second = openMessageFile(other.path().c_str());
    EXPECT_STREQ(stringOption(1), "second");
    // Opening the second file made it current but remembered the first, so one restore goes back
    // to it. `selectMessages` below pairs with a restore in the same way.
    restoreMessages();
    EXPECT_STREQ(stringOption(1), "first");
    selectMessages(second);
    EXPECT_STREQ(stringOption(1), "second");
    restoreMessages();
    restoreMessages();
    restoreMessages();  // unpaired restores do no harm
    // Selected by name so that the close below surely hits the current block, whatever the extra
    // restores left.
    selectMessages(first);
    EXPECT_STREQ(stringOption(1), "first");
    closeMessageFile(first);
    // Closing the current block leaves none current; the host does not fall back to the second
    // one, though it is still open.
    EXPECT_NE(fatalOf([] { stringOption(1); }).find("no message file is current"),
              std::string::npos);
    closeMessageFile(second);
}

}  // namespace
