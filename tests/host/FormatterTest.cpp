// The formatter: conversions, flags, widths and precisions; placeholders for wrong and missing
// arguments; truncation at the end of the buffer.
#include <gtest/gtest.h>

#include <vector>

#include "platform/host/Formatter.h"

namespace {

FormatArg n(int16_t v) {
    return FormatArg{FormatArg::Number, v, nullptr};
}
FormatArg s(const char* t) {
    return FormatArg{FormatArg::Text, 0, t};
}

std::string render(const char* format, std::vector<FormatArg> args = {}) {
    char buffer[256];
    host::TextSink sink(buffer, sizeof buffer);
    host::renderFormat(format, args.data(), static_cast<int>(args.size()), sink);
    return std::string(buffer, sink.length());
}

struct Case {
    const char* format;
    std::vector<FormatArg> args;
    const char* expected;
};

const std::vector<Case> CONVERSIONS = {
    {"plain text", {}, "plain text"},
    {"100%%", {}, "100%"},
    {"%d|%i", {n(-42), n(7)}, "-42|7"},
    {"%d %d", {n(-32768), n(32767)}, "-32768 32767"},
    {"%u", {n(-1)}, "65535"},
    {"%x %X %#x %#X %#x", {n(255), n(255), n(255), n(-1), n(0)}, "ff FF 0xff 0XFFFF 0"},
    {"%c%c", {n('O'), n('K')}, "OK"},
    {"[%c]", {n(0)}, "[]"},
    {"%s and %s", {s("this"), s("that")}, "this and that"},
    {"[%5d][%-5d][%05d]", {n(42), n(42), n(-42)}, "[   42][42   ][-0042]"},
    {"[%+d][% d][%+d]", {n(5), n(5), n(-5)}, "[+5][ 5][-5]"},
    {"[%.3d][%6.3d][%-6.3d]", {n(7), n(-7), n(7)}, "[007][  -007][007   ]"},
    {"[%05.3d]", {n(7)}, "[  007]"},  // a precision turns zero padding off
    {"[%.0d]", {n(0)}, "[]"},
    {"[%8s][%-8s][%.3s][%6.2s]",
     {s("abc"), s("abc"), s("abcdef"), s("abcdef")},
     "[     abc][abc     ][abc][    ab]"},
    {"[%3c]", {n('x')}, "[  x]"},
    {"%ld %hd %lu", {n(1), n(2), n(3)}, "1 2 3"},  // length modifiers take a 16-bit number
};

TEST(Format, Conversions) {
    for (const Case& c : CONVERSIONS) EXPECT_EQ(render(c.format, c.args), c.expected) << c.format;
}

const std::vector<Case> MISMATCHES = {
    {"%d", {}, "<?>"},
    {"%s %s", {s("one")}, "one <?>"},
    {"%d", {s("text")}, "<?>"},
    {"%s", {n(3)}, "<?>"},
    {"%c", {s("x")}, "<?>"},
    {"[%5s]", {n(1)}, "[  <?>]"},
    {"%s", {s(nullptr)}, "<?>"},
    {"%d %s %d", {n(1), n(2), s("x")}, "1 <?> <?>"},  // a mismatch still uses up its argument
    {"%d", {n(1), n(2)}, "1"},                        // extra arguments are ignored
    {"50%", {}, "50%"},                               // cut short: shown as typed
    {"%q%d", {n(4)}, "%q4"},                          // unknown: shown as typed, takes nothing
    {"%-", {}, "%-"},
};

// Wrong and missing arguments render placeholders.
TEST(Format, BadArgsShowPlaceholders) {
    for (const Case& c : MISMATCHES) EXPECT_EQ(render(c.format, c.args), c.expected) << c.format;
}

TEST(Format, HugeWidthCutAtBuffer) {
    std::string out = render("%99999999999d|", {n(1)});
    EXPECT_EQ(out.size(), 255u);
    EXPECT_EQ(out.find_first_not_of(' '), std::string::npos);
}

// Output past the sink is truncated and terminated.
TEST(Format, TruncatedAtTheSink) {
    char buffer[8];
    std::fill(std::begin(buffer), std::end(buffer), 'X');
    host::TextSink sink(buffer, sizeof buffer);
    FormatArg args[] = {s("abcdef"), n(12345)};
    host::renderFormat("%s-%d", args, 2, sink);
    EXPECT_TRUE(sink.truncated());
    EXPECT_EQ(sink.length(), 7u);
    EXPECT_STREQ(buffer, "abcdef-");
}

TEST(Format, ArgumentKinds) {
    std::string kinds, problem;
    EXPECT_TRUE(host::formatArgumentKinds("%d%% of %-10s got %c and %#04x", kinds, problem));
    EXPECT_EQ(kinds, "dsdd");
    EXPECT_FALSE(host::formatArgumentKinds("%s scored %f", kinds, problem));
    EXPECT_EQ(kinds, "s");
    EXPECT_NE(problem.find("%f"), std::string::npos);
    EXPECT_FALSE(host::formatArgumentKinds("ends in %", kinds, problem));
}

}  // namespace
