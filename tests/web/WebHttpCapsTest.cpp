// The web port's HTTP caps without sockets: connections are admitted while there is room; at
// a cap, the one there that has waited longest for its request gives way (never one being
// answered, never one of another address for the address's cap); with none to give way the
// newcomer is refused.
#include <gtest/gtest.h>

#include "board/web/WebHttpCaps.h"

namespace {

using server::WebHttpCaps;

constexpr int PER_ADDRESS = 2;
constexpr int IN_ALL = 4;
constexpr const char* A = "192.0.2.1";
constexpr const char* B = "192.0.2.2";
constexpr const char* C = "192.0.2.3";

class Caps : public testing::Test {
protected:
    // Admits a connection that must find room.
    WebHttpCaps::Id open(const char* address, bool byAddress = true) {
        const WebHttpCaps::Admission admission = caps.admit(address, byAddress);
        EXPECT_TRUE(admission.admitted) << address;
        EXPECT_EQ(admission.dropped, 0u) << address;
        return admission.id;
    }

    WebHttpCaps caps{PER_ADDRESS, IN_ALL};
};

TEST_F(Caps, RoomAdmitsWithoutDropping) {
    const WebHttpCaps::Id first = open(A);
    const WebHttpCaps::Id second = open(A);
    open(B);
    EXPECT_NE(first, 0u);
    EXPECT_NE(first, second);
    EXPECT_EQ(caps.open(), 3);
}

// At an address's cap its own longest waiting connection goes, though another address has
// waited longer; one being answered stays; with every one answered the newcomer is refused.
TEST_F(Caps, AddressCapDropsItsOldest) {
    open(B);  // waits longer than any of A's
    const WebHttpCaps::Id older = open(A);
    const WebHttpCaps::Id younger = open(A);
    WebHttpCaps::Admission admission = caps.admit(A, true);
    EXPECT_TRUE(admission.admitted);
    EXPECT_EQ(admission.dropped, older);
    EXPECT_EQ(caps.open(), 3);

    caps.answering(younger);
    const WebHttpCaps::Id third = admission.id;
    admission = caps.admit(A, true);
    EXPECT_TRUE(admission.admitted);
    EXPECT_EQ(admission.dropped, third) << "the one being answered stays";

    caps.answering(admission.id);
    admission = caps.admit(A, true);
    EXPECT_FALSE(admission.admitted) << "both of A's are being answered";
    EXPECT_EQ(admission.dropped, 0u);
    EXPECT_EQ(caps.open(), 3);
    caps.waiting(younger);  // its answer is written; it waits for the next request
    EXPECT_EQ(caps.admit(A, true).dropped, younger);
    EXPECT_EQ(caps.open(), 3);
}

// At the cap in all the longest waiting connection anywhere goes; waiting again after an
// answer starts the wait anew.
TEST_F(Caps, TotalCapDropsOldest) {
    const WebHttpCaps::Id first = open(A);
    const WebHttpCaps::Id second = open(B);
    const WebHttpCaps::Id third = open(C);
    open(A);
    caps.answering(first);
    caps.waiting(first);
    WebHttpCaps::Admission admission = caps.admit(C, true);
    EXPECT_TRUE(admission.admitted);
    EXPECT_EQ(admission.dropped, second);
    admission = caps.admit(B, true);
    EXPECT_EQ(admission.dropped, third);
    EXPECT_EQ(caps.open(), IN_ALL);
}

// A trusted proxy's connections count only in all, however many come from its address.
TEST_F(Caps, UncountedAddressOnlyInAll) {
    for (int i = 0; i < IN_ALL; ++i) open(C, false);
    const WebHttpCaps::Admission admission = caps.admit(C, false);
    EXPECT_TRUE(admission.admitted);
    EXPECT_NE(admission.dropped, 0u) << "the cap in all holds";
    EXPECT_EQ(caps.open(), IN_ALL);
}

// A connection that leaves makes room; leaving twice, or an id never given, changes nothing.
TEST_F(Caps, LeaveMakesRoom) {
    const WebHttpCaps::Id first = open(A);
    const WebHttpCaps::Id second = open(A);
    caps.leave(first);
    caps.leave(first);
    caps.leave(second + 1000);
    EXPECT_EQ(caps.open(), 1);
    open(A);  // room again under A's cap
    const WebHttpCaps::Admission admission = caps.admit(A, true);
    EXPECT_EQ(admission.dropped, second);
    caps.leave(admission.dropped);  // the dropped one's own end, later: already forgotten
    EXPECT_EQ(caps.open(), 2);
}

}  // namespace
