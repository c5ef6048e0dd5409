// The door socket's frames and hello: frames survive any split of the stream, long data is cut
// into frames, a broken stream is refused at once, and a table of bad hellos with their errors.
#include "board/door/DoorProtocol.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using server::DoorFrame;
using server::DoorFrameKind;
using server::DoorFrameReader;
using server::DoorHello;

namespace {

// Takes frames until next() has no whole one left; the bytes of an unfinished frame stay in the
// reader for the next feed.
std::vector<DoorFrame> readAll(DoorFrameReader& reader) {
    std::vector<DoorFrame> frames;
    for (DoorFrame frame; reader.next(frame);) frames.push_back(frame);
    return frames;
}

// Frames come out whole however the stream is split.
TEST(Frames, WholeHoweverSplit) {
    // The stream holds a hello, data with a NUL and high bytes, an empty data frame and an end
    // frame. The data is built with an explicit length, as the NUL would otherwise cut the literal
    // after "a".
    std::string stream;
    server::appendDoorFrame(stream, DoorFrameKind::Hello, "QUIZMOOT-DOOR 1\nalias=x\n");
    server::appendDoorData(stream, std::string("a\0\xff\x1b", 4));
    server::appendDoorFrame(stream, DoorFrameKind::Data, "");
    stream += server::doorEndFrame(server::DoorEnd::BoardClosing, "board shutdown");
    // Pieces of 1 and 2 bytes split even the three-byte header, which is the kind followed by a
    // two-byte length; the last size feeds everything in one go.
    for (size_t piece : {size_t{1}, size_t{2}, size_t{5}, stream.size()}) {
        DoorFrameReader reader;
        std::vector<DoorFrame> frames;
        std::string why;
        for (size_t at = 0; at < stream.size(); at += piece) {
            ASSERT_TRUE(reader.feed(std::string_view(stream).substr(at, piece), why)) << why;
            // Frames are taken after every feed, so the reader is also asked while it holds only
            // part of one.
            for (DoorFrame& frame : readAll(reader)) frames.push_back(frame);
        }
        ASSERT_EQ(frames.size(), 4u) << "pieces of " << piece;
        EXPECT_EQ(frames[0].kind, DoorFrameKind::Hello);
        EXPECT_EQ(frames[0].payload, "QUIZMOOT-DOOR 1\nalias=x\n");
        EXPECT_EQ(frames[1].payload, std::string("a\0\xff\x1b", 4));
        EXPECT_EQ(frames[2].kind, DoorFrameKind::Data);
        EXPECT_EQ(frames[2].payload, "");
        EXPECT_EQ(frames[3].kind, DoorFrameKind::End);
        // The end frame's payload starts with a digit for the reason, here 1 for BoardClosing,
        // followed directly by the text.
        EXPECT_EQ(frames[3].payload, "1board shutdown");
        EXPECT_EQ(reader.partialBytes(), 0u);
    }
}

// Long data is cut into frames of the most allowed.
TEST(Frames, LongDataCutToMost) {
    std::string bytes;
    // As 7 and 256 share no factor, the low byte of i * 7 runs through all 256 values, NUL and
    // high bytes included.
    for (int i = 0; i < 10000; ++i) bytes += static_cast<char>(i * 7);
    std::string stream;
    server::appendDoorData(stream, bytes);
    // 10000 bytes split at 4096 make frames of 4096, 4096 and 1808 bytes, hence three headers.
    EXPECT_EQ(stream.size(), bytes.size() + 3 * server::DOOR_FRAME_HEADER);
    DoorFrameReader reader;
    std::string why;
    ASSERT_TRUE(reader.feed(stream, why)) << why;
    std::string back;
    for (const DoorFrame& frame : readAll(reader)) {
        EXPECT_LE(frame.payload.size(), server::MAX_DOOR_PAYLOAD);
        back += frame.payload;
    }
    EXPECT_EQ(back, bytes);
}

// A broken stream is refused at once and for good.
TEST(Frames, BrokenStreamRefused) {
    struct Case {
        std::string stream;
        const char* error;
    };
    // The length is sent high byte first: 0x10 0x01 is 4097, one over the limit. These oversized
    // frames are refused from the header alone, with no payload sent. The second stream starts
    // with a good data frame holding "a", followed by a bad kind.
    const Case cases[] = {
        {std::string("X\0\0", 3), "unknown frame kind X"},
        {std::string("D\0\1a\x01\0\0", 7), "unknown frame kind \\x01"},
        {std::string("D\x10\x01", 3), "a frame of 4097 bytes (at most 4096)"},
        {std::string("D\xff\xff", 3), "a frame of 65535 bytes (at most 4096)"},
    };
    for (const Case& c : cases) {
        DoorFrameReader reader;
        std::string why;
        EXPECT_FALSE(reader.feed(c.stream, why));
        EXPECT_EQ(why, c.error);
        // This holds for the second stream too: the good frame before the bad one is not handed
        // out either.
        EXPECT_TRUE(readAll(reader).empty()) << "no frame is taken from a broken stream";
        // An empty data frame is valid by itself, so its refusal shows that the reader stays
        // broken after the first error.
        EXPECT_FALSE(reader.feed(std::string("D\0\0", 3), why));
    }
}

// Charset, width and height differ from their defaults of cp437, 80 and 24, so a key lost in
// encoding or parsing would show. The alias carries a CP437 byte that must come back unchanged,
// and 3932100 seconds is 65535 minutes.
TEST(Hello, EncodedReadsBack) {
    DoorHello hello;
    hello.alias = "J\x81rgen the Great";
    hello.board = "Dreamland BBS";
    hello.node = 7;
    hello.level = 255;
    hello.seconds = 3932100;
    hello.emulation = server::Emulation::Ascii;
    hello.charset = "utf-8";
    hello.width = 132;
    hello.height = 50;
    DoorHello back;
    std::string why;
    ASSERT_TRUE(server::parseDoorHello(server::encodeDoorHello(hello), back, why)) << why;
    EXPECT_EQ(back.alias, hello.alias);
    EXPECT_EQ(back.board, hello.board);
    EXPECT_EQ(back.node, 7);
    EXPECT_EQ(back.level, 255);
    EXPECT_EQ(back.seconds, 3932100);
    EXPECT_EQ(back.emulation, server::Emulation::Ascii);
    EXPECT_EQ(back.charset, "utf-8");
    EXPECT_EQ(back.width, 132);
    EXPECT_EQ(back.height, 50);
}

// Optional keys keep their defaults.
TEST(Hello, OptionalKeysDefault) {
    DoorHello back;
    std::string why;
    // Only charset, width and height are left out. The hello also shows that an empty board and a
    // node and level of 0 are accepted, whereas an empty alias is not.
    ASSERT_TRUE(server::parseDoorHello(
        "QUIZMOOT-DOOR 1\nalias=bob\nboard=\nnode=0\nlevel=0\nseconds=1\nemulation=ansi\n", back,
        why))
        << why;
    EXPECT_EQ(back.charset, "cp437");
    EXPECT_EQ(back.width, 80);
    EXPECT_EQ(back.height, 24);
    EXPECT_EQ(back.board, "");
}

// Bad hellos get their exact errors.
TEST(Hello, BadHellosErrors) {
    const std::string good = "alias=bob\nboard=X\nnode=1\nlevel=10\nseconds=1800\nemulation=ansi\n";
    struct Case {
        std::string payload;
        const char* error;
    };
    // Apart from the cases about the first line, each hello has one thing wrong. The numbers lie
    // just outside their ranges: width 0 below 1, node 65536 above 65535, level -1 below 0, and an
    // alias of 41 characters where 40 are allowed.
    const Case cases[] = {
        {"", "hello: the first line is not \"QUIZMOOT-DOOR 1\""},
        {"HELLO\n" + good, "hello: the first line is not \"QUIZMOOT-DOOR 1\""},
        {"QUIZMOOT-DOOR 2\n" + good, "hello: version 2 (this board speaks version 1)"},
        {"QUIZMOOT-DOOR 1\n" + good + "sysop=yes\n",
         "hello: line 8 is no known key=value: \"sysop=yes\""},
        {"QUIZMOOT-DOOR 1\n" + good + "keys\n", "hello: line 8 is no known key=value: \"keys\""},
        {"QUIZMOOT-DOOR 1\n" + good + "alias=alice\n", "hello: alias given twice"},
        {"QUIZMOOT-DOOR 1\nboard=X\nnode=1\nlevel=10\nseconds=1800\nemulation=ansi\n",
         "hello: alias is missing"},
        {"QUIZMOOT-DOOR 1\nalias=bob\nboard=X\nnode=1\nlevel=10\nemulation=ansi\n",
         "hello: seconds is missing"},
        {"QUIZMOOT-DOOR 1\nalias=\n" + good.substr(10), "hello: alias is empty"},
        {"QUIZMOOT-DOOR 1\nalias=b\x1b[2Jb\n" + good.substr(10),
         "hello: alias holds a control character"},
        {"QUIZMOOT-DOOR 1\nalias=" + std::string(41, 'a') + "\n" + good.substr(10),
         "hello: alias is longer than 40 characters"},
        {"QUIZMOOT-DOOR 1\n" + good + "width=0\n",
         "hello: width must be a whole number from 1 to 1000"},
        {"QUIZMOOT-DOOR "
         "1\nalias=bob\nboard=X\nnode=65536\nlevel=10\nseconds=1800\nemulation=ansi\n",
         "hello: node must be a whole number from 0 to 65535"},
        {"QUIZMOOT-DOOR 1\nalias=bob\nboard=X\nnode=1\nlevel=-1\nseconds=1800\nemulation=ansi\n",
         "hello: level must be a whole number from 0 to 65535"},
        {"QUIZMOOT-DOOR 1\nalias=bob\nboard=X\nnode=1\nlevel=1\nseconds=1800\nemulation=rip\n",
         "hello: emulation must be ansi or ascii"},
        {"QUIZMOOT-DOOR 1\n" + good + "charset=latin1\n", "hello: charset must be cp437 or utf-8"},
    };
    for (const Case& c : cases) {
        DoorHello hello;
        std::string why;
        // The payload is printed on failure because several cases share an error text, which alone
        // would not tell them apart.
        EXPECT_FALSE(server::parseDoorHello(c.payload, hello, why)) << c.payload;
        EXPECT_EQ(why, c.error) << c.payload;
    }
}

}  // namespace
