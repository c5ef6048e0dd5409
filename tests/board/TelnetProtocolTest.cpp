// Telnet negotiation without sockets: the offers, the answers to the caller's requests (none for
// a state already in force), refused options, window size, terminal type and the guards.
#include "board/telnet/TelnetProtocol.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr char IAC = '\xff', DONT = '\xfe', DO = '\xfd', WONT = '\xfc', WILL = '\xfb', SB = '\xfa',
               SE = '\xf0';
constexpr char ECHO = 1, SGA = 3, TTYPE = 24, NAWS = 31, NEW_ENVIRON = 39, CHARSET = 42,
               COMPRESS2 = 86, LINEMODE = 34;

std::string cmd(char verb, char option) {
    return {IAC, verb, option};
}

struct Recorder : server::TelnetProtocol::Listener {
    std::string wire;
    std::string data;
    int changes = 0;
    void telnetData(std::string_view bytes) override { data.append(bytes); }
    void telnetWire(std::string_view bytes) override { wire.append(bytes); }
    void telnetChanged() override { ++changes; }
};

// A protocol that has sent its offers, with the offers cleared from the wire record.
struct Started {
    Recorder recorder;
    server::TelnetProtocol telnet{recorder};
    Started() {
        telnet.start();
        recorder.wire.clear();
    }
    // What the board sends in answer to `bytes`.
    std::string answer(const std::string& bytes) {
        recorder.wire.clear();
        telnet.receive(bytes);
        return recorder.wire;
    }
    void agreeToEverything() {
        answer(cmd(DO, ECHO) + cmd(DO, SGA) + cmd(WILL, SGA) + cmd(WILL, NAWS) + cmd(WILL, TTYPE));
    }
};

// Offers character mode, window size and terminal type.
TEST(Telnet, OffersModesSizeAndType) {
    Recorder recorder;
    server::TelnetProtocol telnet(recorder);
    telnet.start();
    EXPECT_EQ(recorder.wire,
              cmd(WILL, ECHO) + cmd(WILL, SGA) + cmd(DO, SGA) + cmd(DO, NAWS) + cmd(DO, TTYPE));
    EXPECT_FALSE(telnet.settled());
    EXPECT_FALSE(telnet.characterMode());
}

// Agreement gives character mode and asks for the terminal type.
TEST(Telnet, AgreementAsksForType) {
    Started s;
    const std::string sent = s.answer(cmd(DO, ECHO) + cmd(DO, SGA) + cmd(WILL, SGA) +
                                      cmd(WILL, NAWS) + cmd(WILL, TTYPE));
    const std::string ttypeSend{IAC, SB, TTYPE, 1, IAC, SE};
    EXPECT_EQ(sent, ttypeSend);  // only SB TTYPE SEND
    EXPECT_TRUE(s.telnet.characterMode());
    EXPECT_FALSE(s.telnet.settled());  // the terminal type is still to come
    s.answer(std::string{IAC, SB, TTYPE, 0} + "SyncTERM" + std::string{IAC, SE});
    EXPECT_TRUE(s.telnet.settled());
    EXPECT_EQ(s.telnet.terminalType(), "SyncTERM");
}

// No answer to a request for a state already in force.
TEST(Telnet, NoAnswerIfInForce) {
    Started s;
    s.agreeToEverything();
    // The same requests again, and the caller offering what is already agreed: silence.
    for (const std::string& repeat :
         {cmd(DO, ECHO), cmd(DO, SGA), cmd(WILL, SGA), cmd(WILL, NAWS), cmd(WILL, TTYPE)}) {
        EXPECT_EQ(s.answer(repeat), "") << testing::PrintToString(repeat);
    }
    // An option the board refused stays refused without another answer.
    EXPECT_EQ(s.answer(cmd(WONT, LINEMODE)), "");
    EXPECT_EQ(s.answer(cmd(DONT, NEW_ENVIRON)), "");
}

TEST(Telnet, UnwantedOptionsRefused) {
    struct Case {
        std::string request;
        std::string answer;
    };
    for (const Case& c :
         {Case{cmd(WILL, NEW_ENVIRON), cmd(DONT, NEW_ENVIRON)},
          Case{cmd(DO, NEW_ENVIRON), cmd(WONT, NEW_ENVIRON)},
          Case{cmd(WILL, CHARSET), cmd(DONT, CHARSET)}, Case{cmd(DO, CHARSET), cmd(WONT, CHARSET)},
          Case{cmd(DO, COMPRESS2), cmd(WONT, COMPRESS2)},
          Case{cmd(WILL, LINEMODE), cmd(DONT, LINEMODE)},
          Case{cmd(WILL, ECHO), cmd(DONT, ECHO)}}) {  // the caller may not echo
        Started s;
        EXPECT_EQ(s.answer(c.request), c.answer) << testing::PrintToString(c.request);
        // Asked again: the refusal is already in force, so no second answer (no loop).
        EXPECT_EQ(s.answer(c.request), c.answer) << "refusal repeated";
    }
}

// Refused echo or SGA means line mode.
TEST(Telnet, RefusedEchoIsLineMode) {
    {
        Started s;
        s.answer(cmd(DONT, ECHO) + cmd(DO, SGA) + cmd(WILL, SGA));
        EXPECT_FALSE(s.telnet.characterMode());
    }
    {
        Started s;
        // Echo accepted but go-ahead suppression refused both ways: the echo is withdrawn,
        // so the caller's own local echo comes back.
        const std::string sent = s.answer(cmd(DO, ECHO) + cmd(DONT, SGA) + cmd(WONT, SGA));
        EXPECT_FALSE(s.telnet.characterMode());
        EXPECT_EQ(sent, cmd(WONT, ECHO));
    }
    {
        Started s;
        s.answer(cmd(DO, ECHO) + cmd(DO, SGA) + cmd(WILL, SGA));
        EXPECT_TRUE(s.telnet.characterMode());
        s.answer(cmd(DONT, ECHO));  // a client may take echo back later
        EXPECT_FALSE(s.telnet.characterMode());
    }
}

// Window size needs exactly four bytes.
TEST(Telnet, WindowSizeFourBytes) {
    struct Case {
        std::string payload;
        int width;
        int height;
    };
    const std::vector<Case> cases = {
        {std::string{0, 120, 0, 50}, 120, 50},
        {std::string{1, 0, 0, 60}, 256, 60},
        {std::string{0, 0, 0, 0}, 80, 24},               // zero means unknown
        {std::string{0, 120, 0}, 80, 24},                // three bytes
        {std::string{0, 120, 0, 50, 0}, 80, 24},         // five bytes
        {std::string{0, 120, IAC, IAC, 0, 50}, 80, 24},  // an escaped 255 counts as one byte: 5
    };
    for (const Case& c : cases) {
        Started s;
        s.answer(cmd(WILL, NAWS));
        s.answer(std::string{IAC, SB, NAWS} + c.payload + std::string{IAC, SE});
        EXPECT_EQ(s.telnet.width(), c.width) << testing::PrintToString(c.payload);
        EXPECT_EQ(s.telnet.height(), c.height) << testing::PrintToString(c.payload);
    }
    Started s;
    s.answer(std::string{IAC, SB, NAWS, 0, IAC, IAC, 0, 30, IAC, SE});  // 255 wide, escaped
    EXPECT_EQ(s.telnet.width(), 255);
    EXPECT_EQ(s.telnet.height(), 30);
}

// Overlong subnegotiation fails the connection.
TEST(Telnet, LongSubnegotiationFails) {
    Started s;
    std::string sb = std::string{IAC, SB, TTYPE, 0};
    s.telnet.receive(sb + std::string(server::TelnetProtocol::MAX_SUBNEGOTIATION - 1, 'x'));
    EXPECT_FALSE(s.telnet.failed());
    s.telnet.receive("yy");  // split across reads, it still counts
    EXPECT_TRUE(s.telnet.failed());
    s.recorder.data.clear();
    s.telnet.receive("hello\r");
    EXPECT_EQ(s.recorder.data, "");  // nothing more is parsed
}

TEST(Telnet, SubnegotiationAtBound) {
    Started s;
    const std::string body(server::TelnetProtocol::MAX_SUBNEGOTIATION - 1, 'x');
    s.telnet.receive(std::string{IAC, SB, TTYPE, 0} + body + std::string{IAC, SE} + "ok");
    EXPECT_FALSE(s.telnet.failed());
    EXPECT_EQ(s.recorder.data, "ok");
}

TEST(Telnet, ForcedCompressionFails) {
    Started s;
    s.telnet.receive(std::string{IAC, SB, COMPRESS2, IAC, SE} + "x\x9c");
    EXPECT_TRUE(s.telnet.failed());
}

// Data keeps an escaped 255 and sending doubles it.
TEST(Telnet, Escaped255BothWays) {
    Started s;
    s.telnet.receive(std::string{'a', IAC, IAC, 'b'});
    EXPECT_EQ(s.recorder.data,
              "a\xff"
              "b");
    s.recorder.wire.clear();
    s.telnet.send("x\xffy");
    EXPECT_EQ(s.recorder.wire, "x\xff\xffy");
}

// Commands split across reads are parsed.
TEST(Telnet, SplitCommandsParsed) {
    Started s;
    s.answer(std::string{IAC});
    s.answer(std::string{DO});
    s.answer(std::string{ECHO});
    EXPECT_EQ(s.telnet.echo(), server::TelnetProtocol::State::On);
}

// A client that answers no negotiation is judged by how it sends: the chunks of its input, in
// order, and the input mode after each.
// A raw client is judged by how it sends.
TEST(Telnet, RawClientJudgedBySending) {
    using server::InputMode;
    struct Case {
        const char* name;
        std::vector<std::string> chunks;
        std::vector<InputMode> modes;
    };
    const std::vector<Case> cases = {
        {"key by key",
         {"S", "y", "s", "\r"},
         {InputMode::Character, InputMode::Character, InputMode::Character, InputMode::Character}},
        {"whole lines", {"Sysop\n", "secret-password\n"}, {InputMode::Line, InputMode::Line}},
        {"a pasted line, then keys", {"Sysop\r\n", "x"}, {InputMode::Line, InputMode::Character}},
        {"an empty line says nothing", {"\r\n", "\n"}, {InputMode::Line, InputMode::Line}},
        {"escaped 255 is data", {std::string{IAC, IAC}}, {InputMode::Character}},
        {"a telnet client is not judged",
         {cmd(DONT, ECHO) + cmd(DONT, SGA) + cmd(WONT, SGA), "S"},
         {InputMode::Line, InputMode::Line}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Started s;
        EXPECT_EQ(s.telnet.terminalInfo().mode, InputMode::Line) << "before any input";
        for (size_t at = 0; at < c.chunks.size(); ++at) {
            const int changesBefore = s.recorder.changes;
            const InputMode before = s.telnet.terminalInfo().mode;
            s.telnet.receive(c.chunks[at]);
            EXPECT_EQ(s.telnet.terminalInfo().mode, c.modes[at]) << "after chunk " << at;
            if (before != c.modes[at]) {
                EXPECT_GT(s.recorder.changes, changesBefore) << "the change is reported";
            }
        }
    }
}

}  // namespace
