// An in-process board for tests of what a caller meets: the real switchboard, login desk,
// account database (SQLite in a temporary folder), host core and TSTMOD.so as the one module,
// driven through test connections and a manual clock. Password checks run on the real worker
// threads; settle() waits for them without sleeping. Callers type with the clock standing
// still, as no person does, so the pace of input lines is off unless a test sets it.
#pragma once

#include "ManualClock.h"
#include "TestConnection.h"
#include "board/BoardConfig.h"
#include "board/HostEnvironment.h"
#include "board/Switchboard.h"
#include "board/accounts/AccountStore.h"
#include "tests/support/TempFolder.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace servertest {

inline constexpr const char* RIG_USER_ID_PROMPT = "User-ID (or NEW): ";
inline constexpr const char* RIG_MENU_PROMPT = "Your choice: ";

class SessionRig {
public:
    // `configure` adjusts the board's settings before it starts; `moduleName` is the menu name
    // of the module (at most 24 characters); `commits` says how the account database's commits
    // are made durable (Grouped: as the board serves them, synced by keyed::syncCommits).
    explicit SessionRig(std::function<void(server::BoardConfig&)> configure = {},
                        const std::string& moduleName = "Test games",
                        server::AccountCommits commits = server::AccountCommits::Synced);
    ~SessionRig();
    SessionRig(const SessionRig&) = delete;
    SessionRig& operator=(const SessionRig&) = delete;

    // A new caller from `address`, brought through the switchboard's limits; the board has dealt
    // with it when this returns.
    std::shared_ptr<TestConnection> call(
        const std::string& address = "127.0.0.1",
        server::TerminalInfo terminal = TestConnection::characterTerminal());
    // The caller types a line (CR ended) and the board deals with it.
    void typeLine(TestConnection& caller, std::string_view text);
    // From the user-ID prompt to the board menu; false when the menu did not come.
    bool login(TestConnection& caller, const std::string& userId, const std::string& password);

    // Runs the event loop until nothing is pending (worker results included) and no alarm is due.
    void settle();
    // Moves the clock on, ringing the alarms on the way, and settles.
    void advance(server::Clock::Duration step);

    void addAccount(const std::string& userId, const std::string& password,
                    const std::vector<std::string>& keys = {});

    server::Switchboard& switchboard() { return *switchboard_; }
    server::AccountStore& accounts() { return accounts_; }
    ManualClock& clock() { return clock_; }
    const server::BoardConfig& config() const { return config_; }

private:
    testsupport::TempFolder folder_{"qz-sessions"};
    std::string previousFolder_;
    asio::io_context io_;
    ManualClock clock_;
    server::BoardConfig config_;
    server::AccountStore accounts_;
    server::HostEnvironment environment_{clock_};
    std::unique_ptr<server::Switchboard> switchboard_;
};

// The text a caller's screen shows for `bytes`: ANSI sequences dropped, CR LF as "\n".
std::string screenText(std::string_view bytes);

}  // namespace servertest
