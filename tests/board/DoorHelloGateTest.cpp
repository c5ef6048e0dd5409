// The door listener's count of connections without a channel: full at its limit, reopened
// once when a place comes free from full, each place given back once however it is moved, and
// places that outlive the gate harmless.
#include "board/door/DoorHelloGate.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using server::DoorHelloGate;

TEST(HelloGate, FullAndReopened) {
    int reopened = 0;
    DoorHelloGate gate(2, [&] { ++reopened; });
    std::vector<DoorHelloGate::Place> places;
    places.push_back(gate.take());
    EXPECT_FALSE(gate.full());
    places.push_back(gate.take());
    EXPECT_TRUE(gate.full());
    places.back().release();
    EXPECT_EQ(reopened, 1);
    EXPECT_FALSE(gate.full());
    places.back().release();  // a second release gives back nothing more
    places.front().release();
    EXPECT_EQ(gate.taken(), 0);
    EXPECT_EQ(reopened, 1) << "reopened only from full";
}

TEST(HelloGate, PlaceGivenBackOnce) {
    int reopened = 0;
    DoorHelloGate gate(1, [&] { ++reopened; });
    DoorHelloGate::Place first = gate.take();
    DoorHelloGate::Place moved = std::move(first);
    first.release();
    EXPECT_TRUE(gate.full()) << "the moved-from place holds nothing";
    { DoorHelloGate::Place last = std::move(moved); }
    EXPECT_EQ(gate.taken(), 0);
    EXPECT_EQ(reopened, 1);
    DoorHelloGate::Place again = gate.take();
    again = DoorHelloGate::Place();  // assigning over a place gives it back
    EXPECT_EQ(gate.taken(), 0);
    EXPECT_EQ(reopened, 2);
}

TEST(HelloGate, PlaceOutlivesGate) {
    int reopened = 0;
    DoorHelloGate::Place kept;
    {
        DoorHelloGate gate(1, [&] { ++reopened; });
        kept = gate.take();
    }
    kept.release();
    EXPECT_EQ(reopened, 0);
}

}  // namespace
