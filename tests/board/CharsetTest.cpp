// CP437 <-> UTF-8 conversion and the line-end translation of board output.
#include "board/session/Charset.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using server::Charset;

// Every upper half byte round trips through UTF-8.
TEST(Charset, UpperHalfRoundTrips) {
    for (int byte = 0x80; byte <= 0xFF; ++byte) {
        const char cp437 = static_cast<char>(byte);
        std::string utf8;
        server::OutputEncoder::encodeChars({&cp437, 1}, Charset::Utf8, utf8);
        ASSERT_GE(utf8.size(), 2u) << byte;
        server::InputDecoder decoder;
        std::string back;
        decoder.decode(utf8, Charset::Utf8, back);
        EXPECT_EQ(back, std::string(1, cp437)) << byte;
    }
}

TEST(Charset, KnownCharacters) {
    struct Case {
        unsigned char cp437;
        const char* utf8;
    };
    for (const Case& c : {Case{0x82, "\xC3\xA9"},      // é
                          Case{0xB3, "\xE2\x94\x82"},  // │
                          Case{0xC4, "\xE2\x94\x80"},  // ─
                          Case{0xDB, "\xE2\x96\x88"},  // █
                          Case{0xE1, "\xC3\x9F"},      // ß
                          Case{0x9E, "\xE2\x82\xA7"},  // ₧
                          Case{0xFF, "\xC2\xA0"}}) {   // no-break space
        std::string out;
        const char byte = static_cast<char>(c.cp437);
        server::OutputEncoder::encodeChars({&byte, 1}, Charset::Utf8, out);
        EXPECT_EQ(out, c.utf8) << int(c.cp437);
    }
}

// Output line ends become CR LF and controls pass.
TEST(Charset, LineEndsBecomeCrLf) {
    struct Case {
        std::string in;
        std::string out;
    };
    const std::vector<Case> cases = {
        {"a\rb\r", "a\r\nb\r\n"}, {"a\r\nb", "a\r\nb"},  // an existing CR LF is not doubled
        {"a\nb", "a\r\nb"},                              // a bare LF is a line end too
        {"\r\r", "\r\n\r\n"},     {"\x1b[1;33mhi\x1b[0m\a", "\x1b[1;33mhi\x1b[0m\a"},
    };
    for (const Case& c : cases) {
        server::OutputEncoder encoder;
        std::string out;
        encoder.encode(c.in, Charset::Utf8, out);
        EXPECT_EQ(out, c.out) << testing::PrintToString(c.in);
    }
}

// CR at the end of one text and LF at the start of the next make one line end.
TEST(Charset, CrLfAcrossTexts) {
    server::OutputEncoder encoder;
    std::string out;
    encoder.encode("a\r", Charset::Cp437, out);
    encoder.encode("\nb", Charset::Cp437, out);
    EXPECT_EQ(out, "a\r\nb");
}

// CP437 terminal gets bytes unchanged.
TEST(Charset, Cp437Unchanged) {
    server::OutputEncoder encoder;
    std::string out;
    encoder.encode("\xDA\xC4\xBF\r", Charset::Cp437, out);
    EXPECT_EQ(out, "\xDA\xC4\xBF\r\n");
}

TEST(Charset, Utf8SplitAcrossReads) {
    server::InputDecoder decoder;
    std::string out;
    decoder.decode("a\xE2\x94", Charset::Utf8, out);
    decoder.decode(
        "\x82"
        "b",
        Charset::Utf8, out);
    EXPECT_EQ(out,
              "a\xB3"
              "b");
}

// Malformed or unmappable input is dropped.
TEST(Charset, BadInputDropped) {
    struct Case {
        std::string in;
        std::string out;
    };
    const std::vector<Case> cases = {
        {"a\xE2\x82\xAC"
         "b",
         "ab"},  // € has no CP437 form
        {"a\xF0\x9F\x98\x80"
         "b",
         "ab"},  // emoji
        {"a\x80\xBF"
         "b",
         "ab"},  // stray continuation bytes
        {"a\xC3"
         "b",
         "ab"},  // sequence cut short by ASCII
        {"a\xC0\xA9"
         "b",
         "ab"},  // overlong form of ")"
        {"a\xE0\x80\xA0"
         "b",
         "ab"},  // overlong space
        {"a\xED\xA0\x80"
         "b",
         "ab"},  // a UTF-16 surrogate
        {"a\xFF\xFE"
         "b",
         "ab"},  // never valid in UTF-8
    };
    for (const Case& c : cases) {
        server::InputDecoder decoder;
        std::string out;
        decoder.decode(c.in, Charset::Utf8, out);
        EXPECT_EQ(out, c.out) << testing::PrintToString(c.in);
    }
}

TEST(Charset, TerminalTypeChooses) {
    struct Case {
        const char* type;
        Charset expected;
    };
    for (const Case& c : {Case{"SyncTERM", Charset::Cp437}, Case{"NetRunner", Charset::Cp437},
                          Case{"ANSI-BBS", Charset::Cp437}, Case{"ansi", Charset::Cp437},
                          Case{"xterm-256color", Charset::Utf8}, Case{"LINUX", Charset::Utf8},
                          Case{"vt100", Charset::Utf8}, Case{"", Charset::Utf8},
                          Case{"something-else", Charset::Utf8}}) {
        EXPECT_EQ(server::charsetForTerminalType(c.type, Charset::Utf8), c.expected) << c.type;
    }
    EXPECT_EQ(server::charsetForTerminalType("unknown", Charset::Cp437), Charset::Cp437);
    EXPECT_EQ(server::charsetForTerminalType("xterm", Charset::Cp437), Charset::Utf8);
}

}  // namespace
