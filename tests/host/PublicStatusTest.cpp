// The public status service with TSTMOD.so: what a module's status routine reports reaches the
// board bounded, only while the routine runs, and without output or a served channel.
#include <gtest/gtest.h>

#include "platform/host/HostCore.h"
#include "tests/testhost/TestHost.h"

namespace {

testhost::Options tstmod() {
    testhost::Options o;
    o.channels = 3;
    o.modulePath = TSTMOD_PATH;
    o.messageFile = testhost::MessageFileChoice::Custom;
    o.customMessageFile =
        "1 TIMER num 0 60 {5}\n2 SYSKEY text {Sysop}\n10 ECHO msg {[echo %d:%s]}\n";
    o.createFiles = false;
    return o;
}

// Places of the module's callers by channel, with no channel served.
TEST(Status, PlacesByChannel) {
    testhost::TestHost board(tstmod());
    board.start();
    board.logon(0, "alice");
    board.enter(0);
    board.type(0, "hello");  // sub-state 1 from here on
    board.logon(2, "carol");
    board.enter(2);
    board.logon(1, "bob");  // at the board menu: the module says nothing of bob
    board.discard();

    const host::PublicStatus status = host::gatherPublicStatus();
    EXPECT_EQ(status.places,
              (std::vector<std::string>{"sub 1 seen ch=-1", "", "sub 1 seen ch=-1"}));
    for (int channel = 0; channel < 3; ++channel)
        EXPECT_EQ(board.raw(channel), "") << "status output reached channel " << channel;
}

TEST(Status, RoomsBestListCut) {
    testhost::TestHost board(tstmod());
    board.start();
    const host::PublicStatus status = host::gatherPublicStatus();

    ASSERT_EQ(status.rooms.size(), 2u);
    EXPECT_EQ(status.rooms[0].module, 0);
    EXPECT_EQ(status.rooms[0].room, 7);
    EXPECT_EQ(status.rooms[0].name, "A room whose name goes on well past fort");
    EXPECT_EQ(status.rooms[0].questions, 70000);
    EXPECT_TRUE(status.rooms[0].open);
    EXPECT_EQ(status.rooms[1].name, "");
    EXPECT_FALSE(status.rooms[1].open);

    ASSERT_EQ(status.best.size(), 10u);
    EXPECT_EQ(status.best.front().userId, "player0");
    EXPECT_EQ(status.best.front().total, 100);
    EXPECT_EQ(status.best.back().userId, "player9");
    EXPECT_EQ(status.best.back().total, 91);
}

// Reports outside the status routine are ignored.
TEST(Status, OutsideReportsIgnored) {
    testhost::TestHost board(tstmod());
    board.start();
    board.logon(1, "bob");
    board.enter(1);
    board.type(1, "report");  // reports from the input routine
    const host::PublicStatus status = host::gatherPublicStatus();
    EXPECT_EQ(status.places[1], "sub 1 seen ch=-1");
    ASSERT_FALSE(status.best.empty());
    for (const host::PublicBest& best : status.best) EXPECT_NE(best.userId, "outsider");
}

// A host without status routines reports nothing.
TEST(Status, NoRoutinesNoReport) {
    testhost::TestHost board(tstmod());
    board.start();
    board.shutdown();  // the module is unloaded with its routine
    const host::PublicStatus status = host::gatherPublicStatus();
    EXPECT_TRUE(status.rooms.empty());
    EXPECT_TRUE(status.best.empty());
}

}  // namespace
