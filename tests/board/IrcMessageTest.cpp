// bbsload's reading of IRC (the side-by-side benchmark's IRC caller), without sockets: lines
// taken apart into source, command and parameters, and a byte stream cut into lines whatever
// the reads cut.
#include "bench/board/IrcMessage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// An empty source stands for a line without a source prefix. Params are listed as the parser must
// return them, without the colon that opens the last one.
struct ParseCase {
    const char* line;
    const char* source;
    const char* command;
    std::vector<std::string> params;
};

// Runs of spaces separate middle parameters, but the part after " :" keeps its own: ":a  PRIVMSG
// #c   :x  y " gives "#c" and "x  y ". A colon inside a word, as in "B:2", opens nothing, and a
// bare ":" still yields one empty parameter. Leading tags are skipped.
const ParseCase PARSE_CASES[] = {
    {":load0002!load0002@127.0.0.1 PRIVMSG #room0 :hello room ~L12~",
     "load0002!load0002@127.0.0.1",
     "PRIVMSG",
     {"#room0", "hello room ~L12~"}},
    {"PING :bench.irc.local", "", "PING", {"bench.irc.local"}},
    {":bench.irc.local 366 load0001 #room0 :End of /NAMES list.",
     "bench.irc.local",
     "366",
     {"load0001", "#room0", "End of /NAMES list."}},
    {"@time=2027-01-02T09:35:40Z :srv NOTICE * :hi", "srv", "NOTICE", {"*", "hi"}},
    {":a  PRIVMSG  #c   :x  y ", "a", "PRIVMSG", {"#c", "x  y "}},
    {":a PRIVMSG #c :", "a", "PRIVMSG", {"#c", ""}},
    {":a 005 me A=1 B:2 :are supported", "a", "005", {"me", "A=1", "B:2", "are supported"}},
    {"ERROR :Closing link", "", "ERROR", {"Closing link"}},
    {"QUIT", "", "QUIT", {}},
    // Past fourteen middle parameters the rest of the line is the fifteenth.
    {"X 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16",
     "",
     "X",
     {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13", "14", "15 16"}},
};

TEST(IrcMessage, TakesLinesApart) {
    for (const ParseCase& c : PARSE_CASES) {
        const auto message = load::parseIrcLine(c.line);
        // Must come before the dereferences below; a failure here ends the whole test, so later
        // cases do not run.
        ASSERT_TRUE(message.has_value()) << c.line;
        EXPECT_EQ(message->source, c.source) << c.line;
        EXPECT_EQ(message->command, c.command) << c.line;
        std::vector<std::string> params;
        for (size_t i = 0; i < message->paramCount; ++i) params.emplace_back(message->param(i));
        EXPECT_EQ(params, c.params) << c.line;
        // An index one past the last parameter must read as empty.
        EXPECT_EQ(message->param(message->paramCount), "") << c.line;
    }
}

TEST(IrcMessage, NoCommandIsNothing) {
    // Blank lines, and lines that end after their source or tags, must give no message.
    for (const char* line : {"", " ", ":only.a.source", ":src ", "@tags=only"}) {
        EXPECT_FALSE(load::parseIrcLine(line).has_value()) << '"' << line << '"';
    }
}

// Feeds the reads in order and stops at the first one refused, so fits holds the last verdict.
// Lines completed before a refusal are still returned.
std::vector<std::string> linesOf(load::IrcLineReader& reader, const std::vector<std::string>& reads,
                                 bool& fits) {
    std::vector<std::string> lines;
    fits = true;
    for (const std::string& read : reads) {
        fits = reader.feed(read, [&](std::string_view line) { lines.emplace_back(line); });
        if (!fits) break;
    }
    return lines;
}

struct ReadCase {
    std::vector<std::string> reads;
    std::vector<std::string> lines;
};

// Either "\n" or "\r\n" ends a line, empty lines are dropped, and a tail without an end is held
// back: "B", "C", "D\r\n" come out as "BCD".
const ReadCase READ_CASES[] = {
    {{"PING :a\r\n"}, {"PING :a"}},
    {{"PING :a\r", "\nPRIVMSG", " #c :x\r\n"}, {"PING :a", "PRIVMSG #c :x"}},
    {{"A\n\r\nB\r\n\n"}, {"A", "B"}},
    {{"A\r\nB"}, {"A"}},
    {{"A\r\nB", "C", "D\r\nE\r\n"}, {"A", "BCD", "E"}},
};

TEST(IrcLines, CutWhereverReadsCut) {
    for (const ReadCase& c : READ_CASES) {
        // A fresh reader for each case, since an unfinished tail such as "B" would otherwise run
        // into the next case's first line.
        load::IrcLineReader reader;
        bool fits = false;
        EXPECT_EQ(linesOf(reader, c.reads, fits), c.lines) << c.reads.front();
        EXPECT_TRUE(fits);
    }
}

TEST(IrcLines, ByteByByteSame) {
    const std::string stream = ":s 001 me :Welcome\r\n:s 366 me #room1 :End\r\nPING :s\r\n";
    std::vector<std::string> reads;
    // One-byte reads put every possible cut to the test, including the one between "\r" and "\n".
    for (char c : stream) reads.emplace_back(1, c);
    load::IrcLineReader reader;
    bool fits = false;
    const std::vector<std::string> expected = {":s 001 me :Welcome", ":s 366 me #room1 :End",
                                               "PING :s"};
    EXPECT_EQ(linesOf(reader, reads, fits), expected);
    EXPECT_TRUE(fits);
}

// The limit applies across reads and before any line end is seen: 10 and then 6 bytes are refused,
// while 10 and 5 fit, and the count starts over after "\n".
struct LongCase {
    std::vector<std::string> reads;
    bool fits;
};

// With lines of at most 15 bytes (a limit of 16).
const LongCase LONG_CASES[] = {
    {{std::string(15, 'x') + "\r\n"}, true},
    {{std::string(15, 'x')}, true},
    {{std::string(16, 'x') + "\r\n"}, false},
    {{std::string(16, 'x')}, false},
    {{std::string(10, 'x'), std::string(6, 'x')}, false},
    {{std::string(10, 'x'), std::string(5, 'x') + "\n" + std::string(15, 'y')}, true},
    {{"A\n" + std::string(20, 'x') + "\nB\n"}, false},
};

TEST(IrcLines, TooLongRefused) {
    for (const LongCase& c : LONG_CASES) {
        load::IrcLineReader reader(16);
        // Starts as the opposite of the expected verdict, so the check passes only if linesOf sets
        // it.
        bool fits = !c.fits;
        linesOf(reader, c.reads, fits);
        EXPECT_EQ(fits, c.fits) << c.reads.front().size() << " bytes first";
    }
}

}  // namespace
