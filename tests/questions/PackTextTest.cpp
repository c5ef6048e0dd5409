// The charsets of packs: told apart by their bytes, turned into the board's CP437, and back.
#include <gtest/gtest.h>

#include <string>

#include "questions/PackText.h"

namespace {

using packs::PackCharset;

// Charsets detected, and texts converted to board text.
TEST(Charsets, Detected) {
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
        EXPECT_EQ(packs::toBoardText(packs::packToUtf8(c.bytes, c.detected), board), c.lost)
            << c.bytes;
        EXPECT_EQ(board, c.board) << c.bytes;
    }
}

// Malformed UTF-8 in a pack said to be UTF-8 is reported, not hidden.
TEST(Charsets, MalformedUtf8) {
    std::string board;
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
    };
    for (const auto& c : cases) {
        std::string out;
        EXPECT_EQ(packs::fromBoardText(board, c.charset, out), c.missing);
        EXPECT_EQ(out, c.out);
    }
}

TEST(Charsets, Names) {
    PackCharset charset = PackCharset::Auto;
    for (const char* name : {"utf-8", "UTF8", "cp437", "IBM437", "latin-1", "ISO-8859-1"})
        EXPECT_TRUE(packs::parsePackCharset(name, charset)) << name;
    EXPECT_FALSE(packs::parsePackCharset("ebcdic", charset));
}

}  // namespace
