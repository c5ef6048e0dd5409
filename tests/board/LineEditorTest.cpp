// The line editor on its own: line ends in every form (also split across reads), erasing,
// filtering, ESC sequences and the bounded line.
#include "board/session/LineEditor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using server::LineEditor;

struct Fed {
    std::vector<std::string> lines;
    std::string echo;
};

// Feeds each chunk as a separate read, as the socket would deliver them.
Fed feedChunks(LineEditor& editor, const std::vector<std::string>& chunks) {
    Fed fed;
    for (const std::string& chunk : chunks) {
        std::string_view rest = chunk;
        while (!rest.empty()) {
            bool done = false;
            std::string line;
            rest.remove_prefix(editor.feed(rest, fed.echo, done, line));
            if (done) fed.lines.push_back(line);
        }
    }
    return fed;
}

struct LineEndCase {
    const char* name;
    std::vector<std::string> chunks;
    std::vector<std::string> lines;
};

class LineEnds : public testing::TestWithParam<LineEndCase> {};

// Every form ends exactly one line.
TEST_P(LineEnds, OneEach) {
    LineEditor editor;
    const Fed fed = feedChunks(editor, GetParam().chunks);
    EXPECT_EQ(fed.lines, GetParam().lines);
}

INSTANTIATE_TEST_SUITE_P(
    , LineEnds,
    testing::Values(LineEndCase{"CrLf", {"ab\r\ncd\r\n"}, {"ab", "cd"}},
                    LineEndCase{"CrNul", {std::string("ab\r\0cd\r\0", 8)}, {"ab", "cd"}},
                    LineEndCase{"BareCr", {"ab\rcd\r"}, {"ab", "cd"}},
                    LineEndCase{"BareLf", {"ab\ncd\n"}, {"ab", "cd"}},
                    LineEndCase{"CrLfSplit", {"ab\r", "\ncd\r", "\n"}, {"ab", "cd"}},
                    LineEndCase{"CrNulSplit", {"ab\r", std::string("\0cd", 3), "\r"}, {"ab", "cd"}},
                    LineEndCase{"OnePartnerOnly", {"ab\r\n\ncd\r"}, {"ab", "", "cd"}},
                    LineEndCase{"LfCrIsTwoLines", {"ab\n\rcd\r"}, {"ab", "", "cd"}},
                    LineEndCase{"EmptyLines", {"\r\r\n\n"}, {"", "", ""}}),
    [](const testing::TestParamInfo<LineEndCase>& param) { return param.param.name; });

// Backspace and delete erase with echo.
TEST(Editor, BackspaceAndDelete) {
    LineEditor editor;
    const Fed fed = feedChunks(editor, {"abc\b\x7f"
                                        "d\r"});
    ASSERT_EQ(fed.lines, std::vector<std::string>{"ad"});
    EXPECT_EQ(fed.echo, "abc\b \b\b \bd\r\n");
}

// Erase on empty line does nothing.
TEST(Editor, EraseOnEmptyLine) {
    LineEditor editor;
    const Fed fed = feedChunks(editor, {"\b\x7fx\r"});
    EXPECT_EQ(fed.lines, std::vector<std::string>{"x"});
    EXPECT_EQ(fed.echo, "x\r\n");
}

TEST(Editor, CtrlUErasesLine) {
    LineEditor editor;
    const Fed fed = feedChunks(editor, {"abc\x15xy\r"});
    EXPECT_EQ(fed.lines, std::vector<std::string>{"xy"});
    EXPECT_EQ(fed.echo, "abc\b \b\b \b\b \bxy\r\n");
}

// Escape sequences never reach the line.
TEST(Editor, EscapeSequencesDropped) {
    struct Case {
        std::string input;
        std::string line;
    };
    const std::vector<Case> cases = {
        {"a\x1b[Ab\r", "ab"},     // cursor up
        {"a\x1b[1;5Cb\r", "ab"},  // ctrl-right with parameters
        {"a\x1bOPb\r", "ab"},     // F1 (SS3)
        {"a\x1b"
         "xb\r",
         "ab"},  // Alt-x
        {"a\x1b]0;title\x07"
         "b\r",
         "ab"},                          // OSC ended by BEL
        {"a\x1bPq#0;1\x1b\\b\r", "ab"},  // DCS ended by ESC backslash
        {"a\x1b\x1b[Bb\r", "ab"},        // ESC ESC [ B
        {"a\x1b\r", "a"},                // ESC then Enter: the line still ends
        {"a\x1b[12\r", "a"},             // a CSI cut short by Enter
    };
    for (const Case& c : cases) {
        LineEditor editor;
        const Fed fed = feedChunks(editor, {c.input});
        ASSERT_EQ(fed.lines.size(), 1u) << testing::PrintToString(c.input);
        EXPECT_EQ(fed.lines[0], c.line) << testing::PrintToString(c.input);
        EXPECT_EQ(fed.echo.find('\x1b'), std::string::npos) << testing::PrintToString(c.input);
    }
}

// Escape sequence split across reads is still swallowed.
TEST(Editor, SplitEscapeDropped) {
    LineEditor editor;
    const Fed fed = feedChunks(editor, {"a\x1b", "[", "1;2", "Db\r"});
    EXPECT_EQ(fed.lines, std::vector<std::string>{"ab"});
}

TEST(Editor, OnlyPrintableCp437) {
    std::string input;
    for (int b = 1; b < 256; ++b) {
        if (b != '\r' && b != '\n' && b != 0x1b && b != 0x08 && b != 0x7f && b != 0x15) {
            input += static_cast<char>(b);
        }
    }
    input += '\r';
    LineEditor editor;
    const Fed fed = feedChunks(editor, {input});
    ASSERT_EQ(fed.lines.size(), 1u);
    for (char c : fed.lines[0])
        EXPECT_TRUE(server::isPrintableCp437(static_cast<unsigned char>(c)));
    EXPECT_EQ(fed.lines[0].size(), 95u + 127u);  // 32..126 and 128..254
    EXPECT_EQ(fed.lines[0].front(), ' ');
}

TEST(Editor, LongLineOneBell) {
    LineEditor editor;
    const Fed fed = feedChunks(editor, {std::string(10000, 'x') + "\r"});
    ASSERT_EQ(fed.lines.size(), 1u);
    EXPECT_EQ(fed.lines[0], std::string(LineEditor::MAX_LINE, 'x'));
    EXPECT_EQ(std::count(fed.echo.begin(), fed.echo.end(), '\a'), 1);
    EXPECT_EQ(std::count(fed.echo.begin(), fed.echo.end(), 'x'),
              static_cast<long>(LineEditor::MAX_LINE));
}

// Erasing a full line makes room again.
TEST(Editor, EraseMakesRoom) {
    LineEditor editor;
    const Fed fed = feedChunks(editor, {std::string(300, 'x') + "\byz\r"});
    ASSERT_EQ(fed.lines.size(), 1u);
    EXPECT_EQ(fed.lines[0], std::string(LineEditor::MAX_LINE - 1, 'x') + "y");
    EXPECT_EQ(std::count(fed.echo.begin(), fed.echo.end(), '\a'), 2);  // full again after 'y'
}

TEST(Editor, EchoModes) {
    struct Case {
        LineEditor::Echo echo;
        std::string expectedEcho;
        std::string visible;  // the partial line "abc" as redrawn
    };
    for (const Case& c :
         {Case{LineEditor::Echo::Plain, "abc\b \b", "ab"},
          Case{LineEditor::Echo::Masked, "***\b \b", "**"}, Case{LineEditor::Echo::None, "", ""}}) {
        LineEditor editor;
        editor.setEcho(c.echo);
        const Fed fed = feedChunks(editor, {"abc\b"});
        EXPECT_TRUE(fed.lines.empty());
        EXPECT_EQ(fed.echo, c.expectedEcho);
        EXPECT_EQ(editor.visibleLine(), c.visible);
        EXPECT_TRUE(editor.hasPartialLine());
    }
}

// Feed stops at the line so echo changes apply to what follows.
TEST(Editor, FeedStopsAtLine) {
    LineEditor editor;
    std::string echo;
    bool done = false;
    std::string line;
    const std::string input = "user\rsecret\r";
    const size_t used = editor.feed(input, echo, done, line);
    ASSERT_TRUE(done);
    EXPECT_EQ(line, "user");
    EXPECT_EQ(used, 5u);
    editor.setEcho(LineEditor::Echo::Masked);
    echo.clear();
    editor.feed(std::string_view(input).substr(used), echo, done, line);
    EXPECT_EQ(line, "secret");
    EXPECT_EQ(echo, "******\r\n");
}

}  // namespace
