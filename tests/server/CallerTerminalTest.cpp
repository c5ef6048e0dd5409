// The caller's terminal without any transport: output around a partly typed line, line mode,
// input held before the dialogue, and charset conversion both ways.
#include "platform/server/CallerTerminal.h"

#include <gtest/gtest.h>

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
    void terminalWire(std::string bytes) override { wire.append(bytes); }
    void terminalLine(std::string line) override { lines.push_back(std::move(line)); }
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

}  // namespace
