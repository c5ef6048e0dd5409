// The host services a module calls directly: the output buffer, input words and command
// characters, text helpers, keys, the random generator and registration helpers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/host/BbsHost.h"
#include "platform/host/HostState.h"
#include "tests/host/HostTestSupport.h"

namespace {

// Calls the host services directly, with no module loaded, on a host started afresh with four
// channels for each `Services` test. Output collects in one buffer that `formatText` fills and
// `sendOutput` hands to the environment, which records it as "<channel>:<text>". Input goes the
// other way: `setInputLine` sets the words and count that `rejoinInput` and the command character
// calls then work on. A fatal report arrives as a `hosttest::Fatal` exception. The `Text` and
// `Registration` tests start no host at all.
class Services : public testing::Test {
protected:
    void SetUp() override { host::startHost(4, environment); }
    hosttest::RecordingEnvironment environment;
};

// Send output delivers and keeps the buffer.
TEST_F(Services, SendKeepsBuffer) {
    formatText("%s has %d", "alice", int16_t{3});
    // Sending does not empty the buffer, so both channels get the same text; only `clearOutput`
    // starts a new one.
    sendOutput(1);
    sendOutput(2);
    sendOutput(7);  // no such channel: ignored
    sendOutput(-1);
    clearOutput();
    sendOutput(3);  // empty buffer: nothing delivered
    EXPECT_EQ(environment.delivered, (std::vector<std::string>{"1:alice has 3", "2:alice has 3"}));
}

// Output buffer overflow truncates.
TEST_F(Services, OverflowTruncates) {
    std::string line(1000, 'x');
    for (int i = 0; i < 20; ++i) formatText("%s", line.c_str());
    sendOutput(0);
    ASSERT_EQ(environment.delivered.size(), 1u);
    // The 2 is the recorded "0:" prefix. Of the 20,000 characters formatted, 16,383 are kept and
    // the rest is dropped without a report.
    EXPECT_EQ(environment.delivered[0].size(), 2 + 16 * 1024 - 1u);
    clearOutput();
    formatText("after");
    sendOutput(0);
    EXPECT_EQ(environment.delivered[1], "0:after");
}

TEST_F(Services, ScratchConsoleFatal) {
    const char* scratch = formatScratch("Quizmoot%s Active", "");
    EXPECT_STREQ(scratch, "Quizmoot Active");
    // The arguments are themselves an earlier result of `formatScratch`, so the call has to read
    // them before it overwrites any storage they share.
    EXPECT_STREQ(formatScratch("[%s|%s]", scratch, scratch), "[Quizmoot Active|Quizmoot Active]");
    scratch = formatScratch("Quizmoot%s Active", "");
    consoleStatus(scratch, "second");
    EXPECT_EQ(environment.consoleLines, (std::vector<std::string>{"Quizmoot Active", "second"}));
    try {
        fatalError("QUIZMOOT: No questions in database for game #%d", int16_t{4});
        FAIL();
    } catch (const hosttest::Fatal& f) {
        EXPECT_STREQ(f.what(), "QUIZMOOT: No questions in database for game #4");
    }
}

struct WordsCase {
    const char* line;
    std::vector<std::string> words;
    const char* rejoined;
};

const std::vector<WordsCase> WORDS = {
    {"", {}, ""},
    {"    ", {}, ""},
    {"hello", {"hello"}, "hello"},
    {"  yell   hello  there  ", {"yell", "hello", "there"}, "yell   hello  there"},
    {"a b", {"a", "b"}, "a b"},
};

TEST_F(Services, WordsAndRejoin) {
    for (const WordsCase& c : WORDS) {
        host::detail::setInputLine(c.line);
        ASSERT_EQ(inputWordCount, static_cast<int16_t>(c.words.size())) << c.line;
        for (std::size_t i = 0; i < c.words.size(); ++i)
            EXPECT_EQ(inputWords[i], c.words[i]) << c.line;
        // With no words, `inputWords[0]` must still be a readable empty string, since callers may
        // look at it without checking the count.
        if (c.words.empty()) {
            EXPECT_STREQ(inputWords[0], "");
        }
        rejoinInput();
        EXPECT_STREQ(inputWords[0], c.rejoined) << c.line;
        // The count keeps its old value although `inputWords[0]` now holds the whole line: "  yell
        // hello  there  " still counts 3. Only the outer spaces are lost; the inner runs come back
        // as typed.
        EXPECT_EQ(inputWordCount, static_cast<int16_t>(c.words.size()));
    }
}

// Words beyond the limit join the last.
TEST_F(Services, ExtraWordsJoinLast) {
    std::string line;
    // Makes w0 to w66 for a limit of 64. Index 62 is the last ordinary word, and index 63 takes
    // w63 to w66 with the double spaces between them but not those at the end.
    for (int i = 0; i < INPUT_WORD_LIMIT + 3; ++i) line += "w" + std::to_string(i) + "  ";
    host::detail::setInputLine(line);
    ASSERT_EQ(inputWordCount, INPUT_WORD_LIMIT);
    EXPECT_STREQ(inputWords[INPUT_WORD_LIMIT - 2], "w62");
    std::string last = "w63  w64  w65  w66";
    EXPECT_EQ(inputWords[INPUT_WORD_LIMIT - 1], last);
}

// Command characters skip spaces and fold case.
TEST_F(Services, CommandCharacters) {
    host::detail::setInputLine(" a b  x");
    beginCommandChars();
    std::string seen;
    while (!commandCharsDone()) seen += nextCommandChar();
    EXPECT_EQ(seen, "ABX");
    // Reading past the end gives 0 each time rather than failing.
    EXPECT_EQ(nextCommandChar(), 0);
    beginCommandChars();
    EXPECT_EQ(nextCommandChar(), 'A');  // beginCommandChars starts the line again
    host::detail::setInputLine("   ");
    beginCommandChars();
    EXPECT_EQ(commandCharsDone(), 1);
    EXPECT_EQ(nextCommandChar(), 0);
}

// Reading stops at the first character that is not a digit, and text without a leading number
// gives 0. The range is symmetric: -40000 ends at -32767, not at -32768.
TEST(Text, ToIntSaturates) {
    const std::vector<std::pair<const char*, int16_t>> cases = {
        {"", 0},
        {"abc", 0},
        {"12", 12},
        {"7x", 7},
        {"-15", -15},
        {"  9", 9},
        {"32767", 32767},
        {"32768", 32767},
        {"99999999999999", 32767},
        {"-32767", -32767},
        {"-40000", -32767},
        {"-", 0},
        {"0012", 12},
    };
    for (const auto& [text, value] : cases) EXPECT_EQ(textToInt(text), value) << text;
}

TEST(Text, SameTextFoldsCaseOnly) {
    EXPECT_EQ(sameText("Exit", "eXIT"), 1);
    EXPECT_EQ(sameText("", ""), 1);
    EXPECT_EQ(sameText("exit", "exit "), 0);
    EXPECT_EQ(sameText("ex", "exit"), 0);
    EXPECT_EQ(sameText("caf\x82", "CAF\x82"), 1);
    // These two differ by the same bit as an upper and a lower case letter, so folding by that bit
    // alone would wrongly match them. Bytes above ASCII, such as \x82, are compared as they are.
    EXPECT_EQ(sameText("[", "{"), 0);
}

TEST(Text, CopiesLengthsNumbers) {
    char target[8];
    // The size counts the terminator: 8 bytes leave room for 7 characters.
    copyTextBounded(target, "Quizmoot game", sizeof target);
    EXPECT_STREQ(target, "Quizmoo");
    copyTextBounded(target, "ab", sizeof target);
    EXPECT_STREQ(target, "ab");
    appendText(target, "cd");
    EXPECT_STREQ(target, "abcd");
    copyText(target, "xyz");
    EXPECT_STREQ(target, "xyz");
    fillBytes(target, 'q', 3);
    // Compared by length because `fillBytes` writes just the three bytes and no terminator.
    EXPECT_EQ(std::string(target, 3), "qqq");
    EXPECT_EQ(textLength("hello"), 5);
    EXPECT_STREQ(longToText(-2147483647 - 1), "-2147483648");
    EXPECT_STREQ(longToText(1234567), "1234567");
}

// Keys of the served caller fold case.
TEST_F(Services, KeysFoldCase) {
    host::logon(2, "sysop", {"SYSOP", "Science"});
    host::detail::setCurrentChannel(2);
    EXPECT_EQ(hasKey("sysop"), 1);
    EXPECT_EQ(hasKey("SCIENCE"), 1);
    EXPECT_EQ(hasKey("history"), 0);
    // The empty key counts as held by everyone, even when no channel is served, as the last
    // `hasKey` call shows.
    EXPECT_EQ(hasKey(""), 1);
    host::detail::setCurrentChannel(NO_CHANNEL);
    EXPECT_EQ(hasKey("sysop"), 0);
    EXPECT_EQ(hasKey(""), 1);
    EXPECT_STREQ(accountOfChannel(2)->userId, "sysop");
    EXPECT_EQ(accountOfChannel(4), nullptr);
}

// Random numbers repeat for a seed and stay in range.
TEST_F(Services, RandomSeedAndRange) {
    seedRandom(1234);
    std::vector<int16_t> first;
    for (int i = 0; i < 1000; ++i) first.push_back(randomNumber());
    seedRandom(1234);
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(randomNumber(), first[static_cast<std::size_t>(i)]);
    int16_t low = 32767, high = 0;
    for (int16_t v : first) {
        low = std::min(low, v);
        high = std::max(high, v);
    }
    EXPECT_GE(low, 0);
    // The limits are loose, and the fixed seed makes the draws the same on every run, so this
    // cannot fail by chance.
    EXPECT_LT(low, 100);
    EXPECT_GT(high, 32600);
}

TEST_F(Services, ClockAndZeroedMemory) {
    environment.clock = 1'700'000'123;
    EXPECT_EQ(currentTime(), 1'700'000'123);
    auto* block = static_cast<unsigned char*>(allocZeroed(64));
    ASSERT_NE(block, nullptr);
    for (int i = 0; i < 64; ++i) ASSERT_EQ(block[i], 0);
}

// Menu name from the definition file.
TEST(Registration, MenuNameFromMdf) {
    hosttest::TempFile mdf("NAME.MDF",
                           "Description: a quiz\r\nName:   Quizmoot  \r\nName: second\r\n");
    // The first Name line wins, and the spaces and carriage return around its value are dropped. A
    // file without such a line and a missing file both give an empty name, not a fatal report.
    EXPECT_STREQ(moduleNameFromMdf(mdf.path().c_str()), "Quizmoot");
    hosttest::TempFile nameless("NONAME.MDF", "Description: none\n");
    EXPECT_STREQ(moduleNameFromMdf(nameless.path().c_str()), "");
    EXPECT_STREQ(moduleNameFromMdf("/nonexistent/X.MDF"), "");
}

}  // namespace
