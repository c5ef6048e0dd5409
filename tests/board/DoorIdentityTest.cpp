// Door user-IDs and the ASCII filter: names from outside become user-IDs that no local account
// can have, unique among the callers on the board; ASCII terminals get no escape sequences and
// no CP437 bytes.
#include "board/door/AsciiFilter.h"
#include "board/door/DoorIdentity.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

const auto NOBODY_ONLINE = [](const std::string&) { return false; };

// Names become user-IDs that no local account can have.
TEST(Identity, NamesBecomeUserIds) {
    struct Case {
        const char* alias;
        const char* board;
        int node;
        const char* userId;
    };
    const Case cases[] = {
        {"bob", "Dreamland", 1, "bob@Dreamland"},
        {"Bob Smith", "Dreamland BBS", 1, "Bob_Smith@Dreamland_BB"},
        {"  The   Dude  ", "X", 1, "The_Dude@X"},
        {"J\x81rgen", "Caf\x82 Board", 1, "Jrgen@Caf_Board"},
        {"bob@evil", "Dreamland", 1, "bobevil@Dreamland"},
        {"\x1b[2Jbob\x07", "\x1b]0;x\x07", 1, "2Jbob@0x"},
        {"A very long alias indeed", "A very long board name", 1, "A_very_long_alia@A_very_long"},
        {"Sixteen_letters_", "B", 1, "Sixteen_letters@B"},
        {"\xDB\xDB\xDB", "Dreamland", 7, "node7@Dreamland"},
        {"bob", "", 1, "bob@door"},
        {"bob", "!!!", 1, "bob@door"},
    };
    for (const Case& c : cases) {
        const std::string userId = server::doorUserId(c.alias, c.board, c.node, NOBODY_ONLINE);
        EXPECT_EQ(userId, c.userId) << c.alias;
        EXPECT_LE(userId.size(), server::DOOR_USER_ID_MAX) << c.alias;
        EXPECT_EQ(std::count(userId.begin(), userId.end(), '@'), 1) << c.alias;
    }
}

// A user-ID in use gets a number until it is free.
TEST(Identity, InUseGetsANumber) {
    // Online user-IDs compare regardless of case, as the board and the score file do.
    std::set<std::string> online = {"bob@dreamland", "bob~2@dreamland"};
    const auto isOnline = [&online](const std::string& userId) {
        std::string folded = userId;
        for (char& c : folded) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return online.count(folded) != 0;
    };
    EXPECT_EQ(server::doorUserId("Bob", "Dreamland", 1, isOnline), "Bob~3@Dreamland");
    EXPECT_EQ(server::doorUserId("alice", "Dreamland", 1, isOnline), "alice@Dreamland");
    // A full-length alias is cut shorter for the number, so the user-ID still fits.
    online = {"sixteenlettersxy@b", "sixteenletter~10@b"};
    for (int i = 2; i <= 9; ++i) online.insert("sixteenletters~" + std::to_string(i) + "@b");
    const std::string userId = server::doorUserId("SixteenLettersXY", "B", 1, isOnline);
    EXPECT_EQ(userId, "SixteenLetter~11@B");
    EXPECT_LE(userId.size(), server::DOOR_USER_ID_MAX);
}

// Sequences go and CP437 becomes ASCII, also when split between calls.
TEST(Ascii, StripsAndMapsWhenSplit) {
    const std::string text =
        "\x1b[1;33mQuizmoot\x1b[0m \xDA\xC4\xBF \xB3\xBA \xC9\xCD\xBB \x82t\x82 \xB1\xDB\x1b"
        "7x\r\n";
    const std::string expected = "Quizmoot +-+ || +=+ ete ##x\r\n";
    for (size_t piece : {size_t{1}, size_t{3}, text.size()}) {
        server::AsciiFilter filter;
        std::string out;
        for (size_t at = 0; at < text.size(); at += piece)
            filter.filter(text.substr(at, piece), out);
        EXPECT_EQ(out, expected) << "pieces of " << piece;
    }
    for (int byte = 0x80; byte <= 0xFF; ++byte) {
        const char ascii = server::AsciiFilter::asciiFor(static_cast<unsigned char>(byte));
        EXPECT_TRUE(ascii >= 0x20 && ascii < 0x7F) << byte;
    }
}

}  // namespace
