// The caller's terminal without any transport: output around a partly typed line, line mode,
// input held before the dialogue and behind a line the owner does not take yet, the input it
// reports taken, and charset conversion both ways.
#include "board/session/CallerTerminal.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using server::InputMode;
using server::TerminalInfo;

TerminalInfo terminalIn(InputMode mode, std::string type = "") {
    TerminalInfo info;
    info.type = std::move(type);
    info.mode = mode;
    return info;
}

struct TerminalRecorder : server::CallerTerminal::Owner {
    std::string wire;
    std::vector<std::string> lines;
    bool takesLines = true;  // terminalLineAllowed's answer
    size_t taken = 0;        // the sum of terminalTaken
    std::function<void(const std::string& line)> onLine;
    void terminalWire(std::string bytes) override { wire.append(bytes); }
    void terminalLine(std::string line) override {
        lines.push_back(line);
        if (onLine) onLine(line);
    }
    bool terminalLineAllowed() override { return takesLines; }
    void terminalTaken(size_t bytes) override { taken += bytes; }
};

struct Terminal {
    TerminalRecorder owner;
    server::CallerTerminal terminal{owner, server::Charset::Utf8};
    explicit Terminal(bool characterMode) {
        terminal.setTerminal(terminalIn(characterMode ? InputMode::Character : InputMode::Line));
        terminal.openInput();
        owner.wire.clear();
    }
};

// Output for a typing caller redraws mark and partial line.
TEST(Terminal, OutputRedrawsTyping) {
    Terminal t(true);
    t.terminal.setMark('>');
    t.terminal.receive("hel");
    EXPECT_EQ(t.owner.wire, "hel");
    t.owner.wire.clear();
    t.terminal.show("bob: hi\r");
    EXPECT_EQ(t.owner.wire, "\r\x1b[Kbob: hi\r\n>hel");
    t.owner.wire.clear();
    t.terminal.receive("lo\r");
    EXPECT_EQ(t.owner.lines, std::vector<std::string>{"hello"});
    t.terminal.show("next\r");  // no partial line: shown as it is
    EXPECT_EQ(t.owner.wire,
              "lo\r\n"
              "next\r\n");
}

// Line mode neither echoes nor redraws.
TEST(Terminal, LineModeNoEchoRedraw) {
    Terminal t(false);
    t.terminal.setMark('>');
    t.terminal.receive("hel");
    EXPECT_EQ(t.owner.wire, "");
    t.terminal.show("bob: hi\r");
    EXPECT_EQ(t.owner.wire, "bob: hi\r\n");
    t.terminal.receive("lo\r\n");
    EXPECT_EQ(t.owner.lines, std::vector<std::string>{"hello"});
}

// Input typed before the dialogue is kept.
TEST(Terminal, EarlyInputKept) {
    TerminalRecorder owner;
    server::CallerTerminal terminal(owner, server::Charset::Utf8);
    terminal.receive("alice\r");
    EXPECT_TRUE(owner.lines.empty());
    terminal.setTerminal(terminalIn(InputMode::Character));
    terminal.openInput();
    EXPECT_EQ(owner.lines, std::vector<std::string>{"alice"});
}

// CP437 output converted for a UTF-8 caller.
TEST(Terminal, Cp437ToUtf8Caller) {
    Terminal t(true);
    t.terminal.show("\xDA\xC4\xBF");
    EXPECT_EQ(t.owner.wire, "\xE2\x94\x8C\xE2\x94\x80\xE2\x94\x90");
    t.owner.wire.clear();
    t.terminal.chooseCharset(server::Charset::Cp437);
    t.terminal.show("\xDA\xC4\xBF");
    EXPECT_EQ(t.owner.wire, "\xDA\xC4\xBF");
}

// Terminal type sets charset unless the caller chose.
TEST(Terminal, TypeSetsUnlessChosen) {
    {
        Terminal t(true);
        t.terminal.setTerminal(terminalIn(InputMode::Character, "SyncTERM"));
        EXPECT_EQ(t.terminal.charset(), server::Charset::Cp437);
    }
    {
        Terminal t(true);
        t.terminal.chooseCharset(server::Charset::Utf8);
        t.terminal.setTerminal(terminalIn(InputMode::Character, "SyncTERM"));
        EXPECT_EQ(t.terminal.charset(), server::Charset::Utf8);
    }
}

// UTF-8 input reaches the line as CP437.
TEST(Terminal, Utf8InputAsCp437) {
    Terminal t(true);
    t.terminal.receive("caf\xC3\xA9\r");
    EXPECT_EQ(t.owner.lines, std::vector<std::string>{"caf\x82"});
    EXPECT_EQ(t.owner.wire, "caf\xC3\xA9\r\n");  // echoed in the caller's charset
}

// A line the owner does not take yet waits, and what was typed after it waits unedited and
// unechoed behind it: the waiting line may change the echo (here to a password's).
TEST(Terminal, WaitingLineHoldsTheRest) {
    Terminal t(true);
    t.owner.onLine = [&](const std::string& line) {
        if (line == "alice") t.terminal.setEcho(server::LineEditor::Echo::Masked);
    };
    t.owner.takesLines = false;
    t.terminal.receive("alice\rsecret\r");
    EXPECT_TRUE(t.owner.lines.empty());
    EXPECT_TRUE(t.terminal.lineWaiting());
    EXPECT_EQ(t.owner.wire, "alice\r\n") << "the waiting line is echoed, nothing after it";
    EXPECT_EQ(t.terminal.unreadBytes(), 7u);
    EXPECT_EQ(t.owner.taken, 6u);
    t.terminal.receive("ab");
    EXPECT_EQ(t.owner.wire, "alice\r\n") << "typing behind a waiting line waits too";

    t.terminal.resumeInput();
    EXPECT_TRUE(t.owner.lines.empty()) << "offered again and still not taken";
    t.owner.takesLines = true;
    t.terminal.resumeInput();
    EXPECT_EQ(t.owner.lines, (std::vector<std::string>{"alice", "secret"}));
    EXPECT_EQ(t.owner.wire, "alice\r\n******\r\n**");
    EXPECT_FALSE(t.terminal.lineWaiting());
    EXPECT_EQ(t.terminal.unreadBytes(), 0u);
    EXPECT_EQ(t.owner.taken, 15u);
}

// Typing is echoed at once however lines are paced: only a completed line waits.
TEST(Terminal, TypingEchoedAtOnce) {
    Terminal t(true);
    t.owner.takesLines = false;
    t.terminal.receive("hel");
    t.terminal.receive("lo");
    EXPECT_EQ(t.owner.wire, "hello");
    EXPECT_EQ(t.owner.taken, 5u);
    t.terminal.receive("\r");
    EXPECT_EQ(t.owner.wire, "hello\r\n");
    EXPECT_TRUE(t.terminal.lineWaiting());
    t.owner.takesLines = true;
    t.terminal.resumeInput();
    EXPECT_EQ(t.owner.lines, std::vector<std::string>{"hello"});
}

// What the terminal reports taken adds up to every byte received once nothing waits, whatever
// the charset folds away or the input held before the dialogue drops.
TEST(Terminal, TakenAddsUpToReceived) {
    struct Case {
        const char* what;
        bool openFirst;  // input is open before the bytes come
        server::Charset charset;
        std::vector<std::string> chunks;
        size_t lines;  // lines that reach the owner (a line end past the hold is dropped too)
    };
    using server::Charset;
    const std::string typedAhead(3 * server::CallerTerminal::MAX_HELD_INPUT, 'x');
    const Case cases[] = {
        {"plain lines", true, Charset::Utf8, {"one\r\ntwo\r", "\nthree\r"}, 3},
        {"UTF-8 cut", true, Charset::Utf8, {"caf\xC3", "\xA9\r\xE2\x94", "\x8C\r"}, 2},
        {"broken UTF-8", true, Charset::Utf8, {"a\xC3z\x80\xFF\xE2\x94\r"}, 1},
        {"CP437", true, Charset::Cp437, {"\xB3\xC4\r", "\x1b[Ax\r"}, 2},
        {"typed ahead past the hold", false, Charset::Utf8, {typedAhead, "\r"}, 0},
        {"typed ahead within the hold", false, Charset::Utf8, {"a\rb", "\r"}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TerminalRecorder owner;
        server::CallerTerminal terminal(owner, c.charset);
        terminal.setTerminal(terminalIn(InputMode::Line));
        if (c.openFirst) terminal.openInput();
        owner.takesLines = false;
        size_t received = 0;
        for (const std::string& chunk : c.chunks) {
            terminal.receive(chunk);
            received += chunk.size();
        }
        owner.takesLines = true;
        terminal.openInput();
        while (terminal.lineWaiting()) terminal.resumeInput();
        EXPECT_EQ(owner.lines.size(), c.lines);
        EXPECT_EQ(owner.taken, received);
    }
}

}  // namespace
