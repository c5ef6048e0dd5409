// The terminal page's messages: typed bytes pass as they are, and only a well-formed resize
// note with sizes in bounds changes the window.
#include <gtest/gtest.h>

#include "board/web/WebClientMessage.h"

namespace {

using Kind = server::ClientMessage::Kind;

// The text starts like a valid resize note, yet with true as the first argument it has to stay
// input, byte for byte.
TEST(ClientMessage, BinaryIsTypedBytes) {
    // The length is spelled out because the bytes hold a NUL: without the 20 the string would end
    // after 18 bytes, before the NUL and the x.
    const std::string typed("resize 80 24\r\x1b[A\xc3\xa9\0x", 20);
    const server::ClientMessage message = server::readClientMessage(true, typed);
    EXPECT_EQ(message.kind, Kind::Input);
    EXPECT_EQ(message.input, typed);
}

TEST(ClientMessage, ResizeNotes) {
    // Sizes 1 and 1000 pass, 0 and 1001 fail. The twenty-digit number is too big for 64 bits and
    // must not wrap into range.
    const struct {
        const char* text;
        Kind kind;
        int columns;
        int rows;
    } cases[] = {
        {"resize 80 24", Kind::Resize, 80, 24},
        {"resize 1 1", Kind::Resize, 1, 1},
        {"resize 1000 1000", Kind::Resize, 1000, 1000},
        {"resize 1001 24", Kind::Unknown, 0, 0},
        {"resize 80 0", Kind::Unknown, 0, 0},
        {"resize 080 24", Kind::Unknown, 0, 0},
        {"resize -80 24", Kind::Unknown, 0, 0},
        {"resize +80 24", Kind::Unknown, 0, 0},
        {"resize 80 24 ", Kind::Unknown, 0, 0},
        {"resize  80 24", Kind::Unknown, 0, 0},
        {"resize 80", Kind::Unknown, 0, 0},
        {"resize 80x24", Kind::Unknown, 0, 0},
        {"resize 99999999999999999999 24", Kind::Unknown, 0, 0},
        {"RESIZE 80 24", Kind::Unknown, 0, 0},
        {"hello", Kind::Unknown, 0, 0},
        {"", Kind::Unknown, 0, 0},
    };
    for (const auto& c : cases) {
        const server::ClientMessage message = server::readClientMessage(false, c.text);
        EXPECT_EQ(message.kind, c.kind) << c.text;
        // A refused note leaves both sizes 0, even when one was good: "resize 80 0" gives 0 and 0,
        // not 80 and 0.
        EXPECT_EQ(message.columns, c.columns) << c.text;
        EXPECT_EQ(message.rows, c.rows) << c.text;
        EXPECT_TRUE(message.input.empty()) << c.text;
    }
}

}  // namespace
