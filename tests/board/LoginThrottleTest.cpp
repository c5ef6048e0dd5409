// Failed-login throttling over time and the per-address connection cap.
#include <gtest/gtest.h>

#include "board/accounts/LoginThrottle.h"

using server::ConnectionCounter;
using server::LoginThrottle;

namespace {

// Refuses after too many failures within the window for the throttle time.
TEST(Throttle, RefusesAfterTooMany) {
    LoginThrottle throttle(3, 60, 30);
    const std::string address = "192.0.2.1";
    throttle.failed(address, 100);
    throttle.failed(address, 110);
    EXPECT_TRUE(throttle.allowed(address, 111));
    throttle.failed(address, 120);
    EXPECT_FALSE(throttle.allowed(address, 120));
    EXPECT_EQ(throttle.secondsLeft(address, 125), 25);
    EXPECT_FALSE(throttle.allowed(address, 149));
    EXPECT_TRUE(throttle.allowed(address, 150));
    EXPECT_TRUE(throttle.allowed("192.0.2.2", 120)) << "other addresses are not affected";
    // After the refusal the count starts again: one more failure does not refuse at once.
    throttle.failed(address, 151);
    EXPECT_TRUE(throttle.allowed(address, 151));
}

// Failures outside the window do not count.
TEST(Throttle, OldFailuresDoNotCount) {
    LoginThrottle throttle(3, 60, 30);
    const std::string address = "2001:db8::1";
    throttle.failed(address, 0);
    throttle.failed(address, 30);
    throttle.failed(address, 61);  // the first has left the window
    EXPECT_TRUE(throttle.allowed(address, 61));
    throttle.failed(address, 62);
    EXPECT_FALSE(throttle.allowed(address, 62));
}

TEST(Throttle, GoodLoginForgets) {
    LoginThrottle throttle(2, 60, 30);
    throttle.failed("a", 10);
    throttle.succeeded("a");
    throttle.failed("a", 11);
    EXPECT_TRUE(throttle.allowed("a", 11));
    EXPECT_EQ(throttle.trackedAddresses(), 1u);
}

// Memory stays bounded and running refusals survive a flood.
TEST(Throttle, BoundedUnderAFlood) {
    LoginThrottle throttle(1, 60, 3600);
    throttle.failed("victim-attacker", 0);
    ASSERT_FALSE(throttle.allowed("victim-attacker", 1));
    const size_t flood = LoginThrottle::MAX_TRACKED + 1000;
    for (size_t i = 0; i < flood; ++i) throttle.failed("flood-" + std::to_string(i), 1000);
    EXPECT_LE(throttle.trackedAddresses(), LoginThrottle::MAX_TRACKED);
    EXPECT_FALSE(throttle.allowed("victim-attacker", 1001))
        << "a flood of new addresses lifts no refusal";
}

// The connection counter caps each address and releases.
TEST(Connections, CapAndRelease) {
    ConnectionCounter counter(2);
    EXPECT_TRUE(counter.tryAcquire("a"));
    EXPECT_TRUE(counter.tryAcquire("a"));
    EXPECT_FALSE(counter.tryAcquire("a"));
    EXPECT_EQ(counter.count("a"), 2);
    EXPECT_TRUE(counter.tryAcquire("b"));
    counter.release("a");
    EXPECT_TRUE(counter.tryAcquire("a"));
    counter.release("a");
    counter.release("a");
    counter.release("a");  // more releases than acquisitions do no harm
    EXPECT_EQ(counter.count("a"), 0);
    EXPECT_TRUE(counter.tryAcquire("a"));
    counter.release("never-seen");
    EXPECT_EQ(counter.count("never-seen"), 0);
}

}  // namespace
