// The charsets of packs: told apart by their bytes, turned into the board's CP437, and back.
#include <gtest/gtest.h>

#include <string>

#include "questions/PackText.h"

namespace {

using packs::PackCharset;

// Charsets detected, and texts converted to board text.
TEST(Charsets, Detected) {
    // Lost counts the characters that CP437 does not have. The smiley and the euro sign are
    // dropped without a substitute, hence two lost and two blanks in a row in "smile  and ". A
    // byte order mark goes too, but is not counted.
    const struct {
        std::string bytes;
        PackCharset detected;
        std::string board;
        int lost;
    } cases[] = {
        {"plain ascii", PackCharset::Utf8, "plain ascii", 0},
        {"Caf\xC3\xA9 M\xC3\xBCnchen", PackCharset::Utf8, "Caf\x82 M\x81nchen", 0},
        {"\xEF\xBB\xBFwith mark", PackCharset::Utf8, "with mark", 0},
        {"Caf\xE9 M\xFCnchen", PackCharset::Latin1, "Caf\x82 M\x81nchen", 0},
        {"Caf\x82 M\x81nchen \xC4\xC4", PackCharset::Cp437, "Caf\x82 M\x81nchen \xC4\xC4", 0},
        {"smile \xF0\x9F\x98\x80 and \xE2\x82\xAC", PackCharset::Utf8, "smile  and ", 2},
        {"\xC2\xBD and \xCE\xB1", PackCharset::Utf8, "\xAB and \xE0", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(packs::detectPackCharset(c.bytes), c.detected) << c.bytes;
        std::string board;
        // All charsets take the same way, first to UTF-8 and then to board text, so a CP437 pack
        // has to survive both steps unchanged.
        EXPECT_EQ(packs::toBoardText(packs::packToUtf8(c.bytes, c.detected), board), c.lost)
            << c.bytes;
        EXPECT_EQ(board, c.board) << c.bytes;
    }
}

// Windows-1252 told from CP437 by what makes sense: quotes and dashes at 0x80-0x9F beside
// accented letters at 0xC0-0xFF are Windows-1252; CP437's letters at 0x80-0x9F inside words
// and bytes Windows-1252 leaves undefined are CP437.
TEST(Charsets, WindowsOrDos) {
    const struct {
        std::string bytes;
        PackCharset detected;
        std::string board;
    } cases[] = {
        {"r\xE9v\xE9rence \x93quoted\x94", PackCharset::Cp1252, "r\x82v\x82rence \"quoted\""},
        {"What\x92s the time \x96 now\x85", PackCharset::Cp1252, "What's the time - now..."},
        {"don\x92t", PackCharset::Cp1252, "don't"},
        {"Cr\xE8me br\xFBl\xE9"
         "e \x80",
         PackCharset::Cp1252,
         "Cr\x8Ame br\x96l\x82"
         "e "},
        {"M\x81nchen \x84rger Gr\x94\xE1"
         "e",
         PackCharset::Cp437,
         "M\x81nchen \x84rger Gr\x94\xE1"
         "e"},
        {"Caf\x82 \x8Dx", PackCharset::Cp437, "Caf\x82 \x8Dx"},
        {"Ni\xA4o se\xA4or", PackCharset::Cp437, "Ni\xA4o se\xA4or"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(packs::detectPackCharset(c.bytes), c.detected) << c.bytes;
        std::string board;
        packs::toBoardText(packs::packToUtf8(c.bytes, c.detected), board);
        EXPECT_EQ(board, c.board) << c.bytes;
    }
}

// Typography CP437 lacks becomes ASCII instead of costing the question; what CP437 still lacks
// is named.
TEST(Charsets, Typography) {
    std::string board;
    EXPECT_EQ(packs::toBoardText("\u201CHi\u201D \u2013 it\u2019s\u2026 \u2212 1", board), 0);
    EXPECT_EQ(board, "\"Hi\" - it's... - 1");
    EXPECT_EQ(packs::toBoardText("5 \u20AC and \U0001F600 and \u20AC", board), 3);
    EXPECT_EQ(packs::charactersBoardLacks("5 \u20AC and \U0001F600 and \u20AC \u2019"),
              "\u20AC, \U0001F600");
    EXPECT_EQ(packs::charactersBoardLacks("plain \u00E9"), "");
}

// Malformed UTF-8 in a pack said to be UTF-8 is reported, not hidden.
TEST(Charsets, MalformedUtf8) {
    std::string board;
    // The byte C3 announces a second byte, but a blank follows. At least one loss is asked for,
    // leaving open how many bytes are counted.
    EXPECT_GE(packs::toBoardText("bad \xC3 byte", board), 1);
    EXPECT_FALSE(packs::isValidUtf8("bad \xC3 byte"));
    EXPECT_TRUE(packs::isValidUtf8(""));
}

TEST(Charsets, BoardTextOut) {
    const std::string board = "Caf\x82 \xE1 \xC4";
    const struct {
        PackCharset charset;
        std::string out;
        int missing;
    } cases[] = {
        {PackCharset::Utf8, "Caf\xC3\xA9 \xC3\x9F \xE2\x94\x80", 0},
        {PackCharset::Cp437, board, 0},
        {PackCharset::Latin1, "Caf\xE9 \xDF ?", 1},
        {PackCharset::Cp1252, "Caf\xE9 \xDF ?", 1},
    };
    for (const auto& c : cases) {
        std::string out;
        EXPECT_EQ(packs::fromBoardText(board, c.charset, out), c.missing);
        EXPECT_EQ(out, c.out);
    }
}

TEST(Charsets, Names) {
    PackCharset charset = PackCharset::Auto;
    for (const char* name :
         {"utf-8", "UTF8", "cp437", "IBM437", "latin-1", "ISO-8859-1", "cp1252", "Windows-1252"})
        EXPECT_TRUE(packs::parsePackCharset(name, charset)) << name;
    EXPECT_FALSE(packs::parsePackCharset("ebcdic", charset));
}

}  // namespace
