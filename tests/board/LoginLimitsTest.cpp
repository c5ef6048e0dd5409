// The board's login limits in-process: password checks counted when they start (parallel
// connections from one address), the slowing of one user-ID attacked from many addresses and
// its end by a right password, and the signup limits per address and for the whole board.
#include "SessionRig.h"

#include <gtest/gtest.h>

namespace servertest {
namespace {

using namespace std::chrono_literals;

constexpr const char* SYSOP_PASSWORD = "sysop-secret-1";

int countOf(const std::string& text, const std::string& part) {
    int count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

// Parallel checks from one address count when they start.
TEST(Limits, ParallelChecksCount) {
    SessionRig rig([](server::BoardConfig& config) {
        config.failedLoginsPerAddress = 5;
        config.maxConnectionsPerAddress = 4;
    });
    rig.addAccount("Sysop", SYSOP_PASSWORD);
    std::vector<std::shared_ptr<TestConnection>> callers;
    for (int i = 0; i < 4; ++i) callers.push_back(rig.call("127.0.0.9"));
    // Each connection types two wrong passwords as fast as it can: eight checks asked for.
    for (int round = 0; round < 2; ++round) {
        for (auto& caller : callers) {
            caller->typeLine("Sysop");
            caller->typeLine("wrong-password-" + std::to_string(round));
        }
        rig.settle();
    }
    int wrong = 0;
    int throttled = 0;
    for (auto& caller : callers) {
        const std::string text = screenText(caller->received());
        wrong += countOf(text, "Wrong user-ID or password.");
        throttled += countOf(text, "Too many failed logins from your address.");
    }
    EXPECT_EQ(wrong, 5) << "checks beyond the limit were refused before they ran";
    EXPECT_EQ(throttled, 3);
}

// Right logins at once from one address (callers behind one NAT) are all served, however many
// more than the failed-login limit: running checks hold back the ones beyond it, not refuse them.
TEST(Limits, ParallelRightLoginsServed) {
    SessionRig rig([](server::BoardConfig& config) {
        config.failedLoginsPerAddress = 2;
        config.maxConnectionsPerAddress = 8;
    });
    std::vector<std::shared_ptr<TestConnection>> callers;
    for (int i = 0; i < 8; ++i) {
        const std::string userId = "member" + std::to_string(i);
        rig.addAccount(userId, userId + "-password");
        callers.push_back(rig.call("10.0.0.9"));
    }
    for (int i = 0; i < 8; ++i) {
        const std::string userId = "member" + std::to_string(i);
        callers[i]->typeLine(userId);
        callers[i]->typeLine(userId + "-password");
    }
    rig.settle();
    for (int i = 0; i < 8; ++i) {
        EXPECT_TRUE(screenText(callers[i]->received()).ends_with(RIG_MENU_PROMPT)) << i;
    }
}

class Slowed : public testing::Test {
protected:
    Slowed()
        : rig_([](server::BoardConfig& config) {
              config.failedLoginsPerAccount = 3;
              config.slowLoginSeconds = 10;
          }) {
        rig_.addAccount("Sysop", SYSOP_PASSWORD);
    }

    // One try from its own address; the caller after its password.
    std::shared_ptr<TestConnection> tryFrom(const std::string& address,
                                            const std::string& password) {
        auto caller = rig_.call(address);
        caller->take();
        rig_.typeLine(*caller, "sysop");
        rig_.typeLine(*caller, password);
        return caller;
    }

    SessionRig rig_;
};

// Failures from many addresses slow the user-ID and a right password still works.
TEST_F(Slowed, ManyAddressesSlowUserId) {
    for (int i = 1; i <= 3; ++i) {
        auto caller = tryFrom("10.0.0." + std::to_string(i), "guess-" + std::to_string(i));
        EXPECT_NE(screenText(caller->take()).find("Wrong user-ID or password."), std::string::npos)
            << "the first three are answered at once";
    }
    auto sysop = tryFrom("10.0.1.1", SYSOP_PASSWORD);
    std::string text = screenText(sysop->take());
    EXPECT_NE(text.find("many failed logins: the check takes 10 seconds."), std::string::npos)
        << text;
    EXPECT_EQ(text.find(RIG_MENU_PROMPT), std::string::npos) << "no answer before the wait";
    // Another user-ID is not slowed.
    rig_.addAccount("alice", "alice-password");
    auto alice = rig_.call("10.0.0.1");
    EXPECT_TRUE(rig_.login(*alice, "alice", "alice-password"));

    rig_.advance(9s);
    EXPECT_EQ(screenText(sysop->take()).find(RIG_MENU_PROMPT), std::string::npos);
    rig_.advance(1s);
    text = screenText(sysop->take());
    EXPECT_TRUE(text.ends_with(RIG_MENU_PROMPT)) << text;
    // The good login cleared the user-ID: the next failure is answered at once again.
    auto after = tryFrom("10.0.0.4", "guess-4");
    EXPECT_NE(screenText(after->take()).find("Wrong user-ID or password."), std::string::npos);
}

// Once slowed, the user-ID's checks run one at a time, each after the delay, however many
// addresses ask at once. The newest check from an address without failures goes next (the
// sysop's, then a first guess from a new address), the guesses of addresses with failures
// after them in their order; the slowing ends when the line has run out.
TEST_F(Slowed, ChecksRunOneAtATime) {
    for (int i = 1; i <= 3; ++i)
        tryFrom("10.0.0." + std::to_string(i), "guess-" + std::to_string(i));
    std::vector<std::shared_ptr<TestConnection>> callers = {
        tryFrom("10.0.0.1", "again-1"),
        tryFrom("10.0.0.2", "again-2"),
        tryFrom("10.0.2.1", "first-guess"),
        tryFrom("10.0.1.1", SYSOP_PASSWORD),
    };
    std::vector<std::string> screens(callers.size());
    const int told[] = {10, 20, 20, 20};
    for (size_t i = 0; i < callers.size(); ++i) {
        screens[i] = screenText(callers[i]->take());
        EXPECT_NE(screens[i].find("the check takes " + std::to_string(told[i]) + " seconds."),
                  std::string::npos)
            << i << ": " << screens[i];
    }
    struct Step {
        int second;
        std::vector<bool> answered;  // the three guesses answered, the sysop at the menu
    };
    const Step steps[] = {
        {10, {true, false, false, false}},
        {20, {true, false, false, true}},
        {30, {true, false, true, true}},
        {40, {true, true, true, true}},
    };
    for (const Step& step : steps) {
        rig_.advance(10s);
        for (size_t i = 0; i < callers.size(); ++i) {
            screens[i] += screenText(callers[i]->take());
            const bool answered =
                i + 1 < callers.size()
                    ? screens[i].find("Wrong user-ID or password.") != std::string::npos
                    : screens[i].ends_with(RIG_MENU_PROMPT);
            EXPECT_EQ(answered, step.answered[i]) << step.second << " s, caller " << i;
        }
    }
    auto after = tryFrom("10.0.0.4", "guess-4");
    EXPECT_NE(screenText(after->take()).find("Wrong user-ID or password."), std::string::npos)
        << "answered at once";
}

// Signups are limited per address per hour and for the whole board per minute.
TEST(Limits, SignupsCapped) {
    SessionRig rig([](server::BoardConfig& config) {
        config.signupsPerAddressPerHour = 2;
        config.signupsPerMinute = 3;
    });
    // Signs up `userId` from `address`; the screen text of the whole signup.
    auto signup = [&](const std::string& address, const std::string& userId) {
        auto caller = rig.call(address);
        for (const std::string& line :
             {std::string("NEW"), userId, userId + "-password", userId + "-password"}) {
            rig.typeLine(*caller, line);
        }
        const std::string text = screenText(caller->received());
        caller->hangUp();
        rig.settle();
        return text;
    };
    EXPECT_NE(signup("10.0.0.1", "first").find("Welcome aboard"), std::string::npos);
    EXPECT_NE(signup("10.0.0.1", "second").find("Welcome aboard"), std::string::npos);
    const std::string third = signup("10.0.0.1", "third");
    EXPECT_NE(third.find("Too many new accounts from your address."), std::string::npos) << third;
    EXPECT_EQ(third.find("Choose a user-ID"), std::string::npos) << "refused at NEW";
    EXPECT_NE(signup("10.0.0.2", "fourth").find("Welcome aboard"), std::string::npos);
    const std::string fifth = signup("10.0.0.3", "fifth");
    EXPECT_NE(fifth.find("Too many new accounts right now."), std::string::npos) << fifth;
    EXPECT_FALSE(rig.accounts().find("third"));
    EXPECT_FALSE(rig.accounts().find("fifth"));
    // A minute later the board takes signups again; the first address waits for its hour.
    rig.advance(61s);
    EXPECT_NE(signup("10.0.0.3", "sixth").find("Welcome aboard"), std::string::npos);
    EXPECT_NE(signup("10.0.0.1", "seventh").find("Too many new accounts from your address."),
              std::string::npos);
    rig.advance(1h);
    EXPECT_NE(signup("10.0.0.1", "eighth").find("Welcome aboard"), std::string::npos);
}

}  // namespace
}  // namespace servertest
