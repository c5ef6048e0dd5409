// The login dialogue in-process: logins, refusals and the third try, the throttle per address
// and its end by the clock, a hang-up during the password check, a user-ID already on, signup
// and its refusals, and the login timer.
#include "SessionRig.h"

#include "board/session/CallerSession.h"

#include <gtest/gtest.h>

namespace servertest {
namespace {

using namespace std::chrono_literals;

constexpr const char* SYSOP_PASSWORD = "sysop-secret-1";

class Login : public testing::Test {
protected:
    explicit Login(std::function<void(server::BoardConfig&)> configure = {})
        : rig_(std::move(configure)) {
        rig_.addAccount("Sysop", SYSOP_PASSWORD, {"SYSOP"});
    }

    // Types a user-ID and a password; the screen text that followed.
    std::string tryLogin(TestConnection& caller, const std::string& userId,
                         const std::string& password) {
        caller.take();
        rig_.typeLine(caller, userId);
        rig_.typeLine(caller, password);
        return screenText(caller.take());
    }

    SessionRig rig_;
};

// Greeting names the board and the right password leads to the menu.
TEST_F(Login, RightPasswordToMenu) {
    auto caller = rig_.call();
    const std::string greeting = screenText(caller->take());
    EXPECT_NE(greeting.find(rig_.config().boardName), std::string::npos) << greeting;
    EXPECT_NE(greeting.find("Type NEW to sign up."), std::string::npos) << greeting;
    EXPECT_TRUE(greeting.ends_with(RIG_USER_ID_PROMPT)) << greeting;

    const std::string after = tryLogin(*caller, "  sysop ", SYSOP_PASSWORD);
    EXPECT_NE(after.find("Board menu"), std::string::npos) << after;
    EXPECT_TRUE(after.ends_with(RIG_MENU_PROMPT)) << after;
    EXPECT_EQ(after.find(SYSOP_PASSWORD), std::string::npos) << "the password was echoed";
    EXPECT_NE(after.find("**************"), std::string::npos) << after;
    server::CallerSession* session = rig_.switchboard().sessionAt(0);
    ASSERT_NE(session, nullptr);
    EXPECT_TRUE(session->loggedOn());
    EXPECT_EQ(session->userId(), "Sysop");
    EXPECT_EQ(rig_.accounts().find("Sysop")->lastLogon, rig_.clock().epochSeconds());
}

// Wrong password and unknown user read alike and the third try hangs up.
TEST_F(Login, BadLoginsAlikeThirdHangs) {
    auto caller = rig_.call();
    const std::string wrongPassword = tryLogin(*caller, "Sysop", "not-the-password");
    const std::string unknownUser = tryLogin(*caller, "nobody-here", "whatever-1");
    const auto refusal = [](const std::string& text) { return text.substr(text.find("\nWrong")); };
    EXPECT_EQ(refusal(wrongPassword), refusal(unknownUser));
    EXPECT_NE(wrongPassword.find("Wrong user-ID or password.\n"), std::string::npos)
        << wrongPassword;
    EXPECT_TRUE(wrongPassword.ends_with(RIG_USER_ID_PROMPT)) << wrongPassword;
    EXPECT_FALSE(caller->closedByBoard());

    const std::string third = tryLogin(*caller, "Sysop", "still-wrong");
    EXPECT_NE(third.find("Wrong user-ID or password. Goodbye."), std::string::npos) << third;
    EXPECT_TRUE(caller->ended());
    EXPECT_EQ(caller->endReason(), "too many failed logins");
    EXPECT_EQ(rig_.switchboard().sessionAt(0), nullptr);
    // The right password still works on a new call.
    auto again = rig_.call();
    EXPECT_TRUE(rig_.login(*again, "Sysop", SYSOP_PASSWORD)) << screenText(again->received());
}

// Line mode terminal gets no echo of the user-ID or the password.
TEST_F(Login, LineModeGetsNoEcho) {
    server::TerminalInfo lineMode;
    lineMode.mode = server::InputMode::Line;
    auto caller = rig_.call("127.0.0.1", lineMode);
    const std::string after = tryLogin(*caller, "Sysop", SYSOP_PASSWORD);
    EXPECT_EQ(after.find("Sysop\n"), std::string::npos) << after;
    EXPECT_EQ(after.find("***"), std::string::npos) << after;
    EXPECT_TRUE(after.ends_with(RIG_MENU_PROMPT)) << after;
}

class Throttled : public Login {
protected:
    Throttled()
        : Login([](server::BoardConfig& config) {
              config.failedLoginsPerAddress = 2;
              config.throttleSeconds = 60;
          }) {}
};

// An address is refused after its failures until the throttle time is over.
TEST_F(Throttled, RefusedUntilTimeIsOver) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        auto caller = rig_.call("127.0.0.7");
        tryLogin(*caller, "Sysop", "wrong-password");
    }
    auto refused = rig_.call("127.0.0.7");
    const std::string text = tryLogin(*refused, "Sysop", SYSOP_PASSWORD);
    EXPECT_NE(text.find("Too many failed logins from your address."), std::string::npos) << text;
    EXPECT_EQ(refused->endReason(), "throttled");
    // Another address is not concerned.
    auto other = rig_.call("127.0.0.8");
    EXPECT_TRUE(rig_.login(*other, "Sysop", SYSOP_PASSWORD));
    other->typeLine("G");
    rig_.settle();
    // Once the throttle time is over, the address may log on again.
    rig_.advance(61s);
    auto later = rig_.call("127.0.0.7");
    EXPECT_TRUE(rig_.login(*later, "Sysop", SYSOP_PASSWORD)) << screenText(later->received());
}

// Failures of callers who hang up during the check still count.
TEST_F(Throttled, HangupsMidCheckCount) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        auto caller = rig_.call("127.0.0.7");
        caller->typeLine("Sysop");
        caller->typeLine("wrong-password");
        caller->hangUp();
        rig_.settle();
        EXPECT_TRUE(caller->ended());
    }
    auto refused = rig_.call("127.0.0.7");
    const std::string text = tryLogin(*refused, "Sysop", SYSOP_PASSWORD);
    EXPECT_NE(text.find("Too many failed logins"), std::string::npos) << text;
}

// A second logon of a user-ID already on is refused.
TEST_F(Login, SecondLogonRefused) {
    auto first = rig_.call();
    ASSERT_TRUE(rig_.login(*first, "Sysop", SYSOP_PASSWORD));
    auto second = rig_.call();
    const std::string text = tryLogin(*second, "SYSOP", SYSOP_PASSWORD);
    EXPECT_NE(text.find("That user-ID is already logged on."), std::string::npos) << text;
    EXPECT_TRUE(text.ends_with(RIG_USER_ID_PROMPT)) << text;
}

// A signup typed line by line: what the board answers to each line, in order.
struct SignupCase {
    const char* name;
    std::vector<std::string> lines;
    std::vector<std::string> answers;  // a text each line's answer contains
};

// Signup refuses bad answers and stays at the step.
TEST_F(Login, SignupRefusesBadAnswers) {
    const SignupCase cases[] = {
        {"bad user-ID", {"NEW", "a b"}, {"Choose a user-ID", "Choose a user-ID"}},
        {"taken, in another case",
         {"NEW", "SYSOP"},
         {"Choose a user-ID", "That user-ID is taken."}},
        {"short password",
         {"NEW", "carol", "short"},
         {"Choose a user-ID", "Choose a password", "Choose a password"}},
        {"passwords differ",
         {"NEW", "carol", "carol-password", "carol-passwort"},
         {"Choose a user-ID", "Choose a password", "again: ", "The two passwords differ."}},
        {"empty user-ID goes back", {"NEW", ""}, {"Choose a user-ID", RIG_USER_ID_PROMPT}},
    };
    for (const SignupCase& signup : cases) {
        SCOPED_TRACE(signup.name);
        auto caller = rig_.call();
        caller->take();
        for (size_t at = 0; at < signup.lines.size(); ++at) {
            rig_.typeLine(*caller, signup.lines[at]);
            const std::string answer = screenText(caller->take());
            EXPECT_NE(answer.find(signup.answers[at]), std::string::npos)
                << "line " << at << ": " << answer;
        }
        EXPECT_FALSE(rig_.accounts().find("carol"));
        caller->hangUp();
        rig_.settle();
    }
}

TEST_F(Login, SignupMakesAccount) {
    auto caller = rig_.call();
    for (const char* line : {"NEW", "carol", "carol-password", "carol-password"}) {
        rig_.typeLine(*caller, line);
    }
    const std::string text = screenText(caller->take());
    EXPECT_NE(text.find("Welcome aboard, carol!"), std::string::npos) << text;
    EXPECT_TRUE(text.ends_with(RIG_MENU_PROMPT)) << text;
    const auto account = rig_.accounts().find("carol");
    ASSERT_TRUE(account);
    EXPECT_EQ(account->lastLogon, rig_.clock().epochSeconds());
    EXPECT_TRUE(rig_.switchboard().sessionAt(0)->loggedOn());
}

class ClosedSignup : public Login {
protected:
    ClosedSignup() : Login([](server::BoardConfig& config) { config.signupEnabled = false; }) {}
};

// New is refused and the greeting offers no signup.
TEST_F(ClosedSignup, NewRefusedNoOffer) {
    auto caller = rig_.call();
    EXPECT_EQ(screenText(caller->take()).find("NEW to sign up"), std::string::npos);
    rig_.typeLine(*caller, "new");
    const std::string text = screenText(caller->take());
    EXPECT_NE(text.find("New-user signup is closed on this board."), std::string::npos) << text;
    EXPECT_TRUE(text.ends_with(RIG_USER_ID_PROMPT)) << text;
}

// A caller who does not log on in time is let go and only that caller.
TEST_F(Login, LateLogonLetGoAlone) {
    auto waiting = rig_.call();
    auto player = rig_.call();
    ASSERT_TRUE(rig_.login(*player, "Sysop", SYSOP_PASSWORD));
    rig_.advance(std::chrono::seconds(rig_.config().loginSeconds) - 1s);
    EXPECT_FALSE(waiting->closedByBoard());
    rig_.advance(1s);
    EXPECT_NE(screenText(waiting->received()).find("The time to log in is up. Goodbye!"),
              std::string::npos);
    EXPECT_TRUE(waiting->ended());
    EXPECT_EQ(waiting->endReason(), "login time up");
    EXPECT_FALSE(player->closedByBoard());
}

// Input typed before the greeting is answered after it.
TEST_F(Login, EarlyInputAnsweredAfter) {
    auto caller = std::make_shared<TestConnection>(rig_.switchboard().io(), "127.0.0.1");
    caller->holdReady();
    rig_.switchboard().seat(caller);
    caller->typeLine("Sysop");
    rig_.settle();
    EXPECT_EQ(caller->received(), "");
    caller->ready();
    rig_.settle();
    const std::string text = screenText(caller->take());
    EXPECT_TRUE(text.ends_with("Password: ")) << text;
}

}  // namespace
}  // namespace servertest
