// Every text a caller can see from the board itself (greeting, prompts, refusals, the board
// menu and its help, goodbyes), shown with its widest values (a 40-character board name, 29-
// character user-IDs, a 24-character module name), fits 79 columns. The callers use line-mode
// terminals, so nothing on their screens is the board's echo of their own typing.
#include "SessionRig.h"

#include <gtest/gtest.h>

namespace servertest {
namespace {

using namespace std::chrono_literals;

constexpr size_t MAX_COLUMNS = 79;
const std::string LONGEST_USER_ID(29, 'u');
const std::string LONGEST_PASSWORD = "p" + std::string(127, 'w');

server::TerminalInfo lineModeTerminal() {
    server::TerminalInfo info;
    info.mode = server::InputMode::Line;
    return info;
}

// Columns of a UTF-8 line: every byte but continuation bytes starts a character.
size_t columnsOf(const std::string& line) {
    size_t columns = 0;
    for (unsigned char c : line) columns += (c & 0xC0) != 0x80;
    return columns;
}

// A caller's screen as a line-mode terminal shows it: the terminal itself shows each typed line
// and its line end, so the board's answer to a line starts a screen line of its own.
struct Screen {
    std::shared_ptr<TestConnection> caller;
    std::vector<std::string> chunks;  // the board's output between two typed lines

    void collect() { chunks.push_back(screenText(caller->take())); }
};

class Texts : public testing::Test {
protected:
    // Checks every line a caller has been shown, with what scenario showed it; `reached` are
    // texts the scenario must have shown, so that a path that goes astray cannot pass unseen.
    void expectFits(Screen& screen, const std::string& scenario,
                    const std::vector<std::string>& reached) {
        screen.collect();
        std::string all;
        for (const std::string& chunk : screen.chunks) all += chunk;
        for (const std::string& text : reached) {
            EXPECT_NE(all.find(text), std::string::npos) << scenario << " shows " << text;
        }
        bool shown = false;
        for (const std::string& chunk : screen.chunks) {
            size_t start = 0;
            while (start < chunk.size()) {
                size_t end = chunk.find('\n', start);
                if (end == std::string::npos) end = chunk.size();
                const std::string line = chunk.substr(start, end - start);
                EXPECT_LE(columnsOf(line), MAX_COLUMNS) << scenario << ": \"" << line << "\"";
                shown = true;
                start = end + 1;
            }
        }
        EXPECT_TRUE(shown) << scenario;
    }

    void type(SessionRig& rig, Screen& screen, const std::vector<std::string>& lines) {
        for (const std::string& line : lines) {
            screen.collect();
            rig.typeLine(*screen.caller, line);
        }
    }

    static void configureWidest(server::BoardConfig& config) {
        config.boardName = std::string(40, 'B');
        config.slowLoginSeconds = 300;
        config.failedLoginsPerAccount = 1;
        config.failedLoginsPerAddress = 100;
        config.loginSeconds = 3600;
        config.idleMinutes = 120;
    }
};

// The dialogues and the menu fit 79 columns.
TEST_F(Texts, DialoguesFit79Columns) {
    SessionRig rig(configureWidest, std::string(24, 'M'));
    rig.addAccount(LONGEST_USER_ID, LONGEST_PASSWORD);
    const auto call = [&] { return Screen{rig.call("10.0.0.1", lineModeTerminal()), {}}; };

    auto menu = call();  // greeting, login, menu, help, charset switches, an unknown choice
    type(rig, menu, {LONGEST_USER_ID, LONGEST_PASSWORD, "?", "C", "C", "x", "1", "quit"});
    expectFits(menu, "logon and board menu",
               {"Type NEW", "Board menu", "Type the number", "is now CP437", "No such choice"});
    auto again = call();  // the same user-ID a second time
    type(rig, again, {LONGEST_USER_ID, LONGEST_PASSWORD});
    expectFits(again, "already logged on", {"already logged on"});
    type(rig, menu, {"G"});
    expectFits(menu, "goodbye", {"Thanks for calling!"});

    auto wrong = call();  // three wrong tries; the user-ID is slowed after the first
    type(rig, wrong, {"nobody", "wrong-1", "nobody", "wrong-2"});
    rig.advance(300s);
    type(rig, wrong, {"nobody", "wrong-3"});
    rig.advance(300s);
    expectFits(wrong, "wrong passwords and a slowed user-ID",
               {"Wrong user-ID or password.", "the check takes 300 seconds", "Goodbye."});

    auto signup = call();  // every refusal of a signup step, then the account
    type(rig, signup,
         {"NEW", "ab", "a b", "-abc", "new", LONGEST_USER_ID, "late-" + std::string(24, 'x'),
          "short", std::string(129, 'p'), "first-password", "second-password", "good-password",
          "good-password"});
    expectFits(signup, "signup refusals and the welcome",
               {"3 to 29 characters", "letters, digits", "begins with a letter", "NEW is the word",
                "is taken", "8 to 128", "passwords differ", "Welcome aboard"});

    auto raced = call();  // the user-ID is taken while its password is typed
    type(rig, raced, {"NEW", "racing-id", "raced-password"});
    rig.addAccount("racing-id", "someone-elses");
    type(rig, raced, {"raced-password"});
    expectFits(raced, "an account that could not be made", {"could not be made"});

    auto idle = call();  // the login time runs out
    rig.advance(std::chrono::seconds(rig.config().loginSeconds));
    expectFits(idle, "login time up", {"The time to log in is up."});
}

// Refusals and goodbyes of the board fit 79 columns.
TEST_F(Texts, RefusalsFit79Columns) {
    SessionRig rig([](server::BoardConfig& config) {
        configureWidest(config);
        config.channels = 2;
        config.loginChannelsPercent = 50;
        config.maxConnectionsPerAddress = 1;
        config.failedLoginsPerAddress = 1;
        config.signupsPerAddressPerHour = 1;
        config.signupsPerMinute = 1;
        config.idleMinutes = 1;
    });
    rig.addAccount("alice", "alice-password");
    const auto call = [&](const char* address) {
        return Screen{rig.call(address, lineModeTerminal()), {}};
    };
    Screen first = call("10.0.0.1");
    Screen sameAddress = call("10.0.0.1");
    expectFits(sameAddress, "too many from the address", {"Too many connections"});
    Screen loginBusy = call("10.0.0.2");
    expectFits(loginBusy, "the login lines are busy", {"All lines for logging in"});
    type(rig, first, {"alice", "alice-password"});
    Screen second = call("10.0.0.2");
    Screen allBusy = call("10.0.0.3");
    expectFits(allBusy, "all lines are busy", {"All lines are busy"});
    type(rig, second, {"NEW", "signed-up", "signed-up-pw", "signed-up-pw", "G"});
    expectFits(second, "a signup and its goodbye", {"Welcome aboard", "Thanks for calling!"});
    Screen third = call("10.0.0.2");
    // The board has had its signup of the minute; one failed login throttles the address.
    type(rig, third, {"NEW", "alice", "wrong-password", "alice", "alice-password"});
    expectFits(third, "signup limit of the board and the throttle",
               {"Too many new accounts right now", "Too many failed logins"});
    rig.advance(1min);
    expectFits(first, "logon and the idle logoff", {"Board menu", "idle too long"});
    Screen fourth = call("10.0.0.2");
    type(rig, fourth, {"NEW"});  // a minute on, the address has still had its signup
    expectFits(fourth, "signup limit of the address", {"Too many new accounts from your address"});
    fourth.caller->hangUp();
    rig.settle();
    Screen closing = call("10.0.0.4");
    rig.switchboard().stop("SIGTERM");
    Screen late{std::make_shared<TestConnection>(rig.switchboard().io(), "10.0.0.5"), {}};
    rig.switchboard().seat(late.caller);
    rig.settle();
    expectFits(closing, "the board closing down", {"closing down"});
    expectFits(late, "a call while the board closes", {"closing down"});
}

}  // namespace
}  // namespace servertest
