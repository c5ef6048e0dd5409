// A small fixture for the module's tests: a test host with the quiz's usual settings (a tick
// every five seconds), callers brought into the main menu or a room with one call, and direct
// reads and writes of the player and question files through the keyed layer.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "records/QuizFiles.h"
#include "tests/testhost/TestHost.h"

namespace quiztest {

using testhost::Msg;
using testhost::msg;
using testhost::text;

inline constexpr int TICK_SECONDS = 5;
inline constexpr char SYSOP_KEY[] = "SYSOP";

// The test host's options with option 5 set to TICK_SECONDS, option 43 to NO, and `overrides` on top.
testhost::Options quizOptions(std::map<int, std::string> overrides = {}, int channels = 8);

// The user-ID the helpers give the caller on a channel: "u0", "u1", ...
std::string userOf(int channel);

class QuizBoard {
public:
    explicit QuizBoard(std::map<int, std::string> overrides = {}, int channels = 8);
    explicit QuizBoard(testhost::Options options);  // e.g. quizOptions() with createFiles false

    testhost::TestHost host;

    void start() { host.start(); }

    // Logs the caller on and brings them into the module's main menu; output discarded.
    void toMenu(int channel, const std::vector<std::string>& keys = {});
    // As toMenu, then joins `room`; output of every channel discarded.
    void toRoom(int channel, int room, const std::vector<std::string>& keys = {});

    void tick(int runs = 1) { host.advance(static_cast<int64_t>(TICK_SECONDS) * runs); }

    std::vector<Msg> got(int channel) { return host.received(channel); }
    std::vector<int> numbersGot(int channel) { return testhost::numbers(host.received(channel)); }
    // The output of a typed line, for that caller.
    std::vector<Msg> reply(int channel, const std::string& line);

    std::string path(const char* fileName) const;

    // The player's record in QZMOOTPL.DAT, if any.
    std::optional<PlayerRecord> player(const std::string& userId);
    // Writes records straight into a keyed file (before or while the host runs).
    void insertPlayers(const std::vector<PlayerRecord>& records);
    void insertQuestionRecords(int room, const std::vector<QuestionRecord>& records);
};

// A player record with the given room scores and the total of them.
PlayerRecord playerRecord(const std::string& userId, const std::map<int, int16_t>& roomScores);

// Items of a kind among output items.
std::vector<Msg> only(const std::vector<Msg>& items, int number);

}  // namespace quiztest
