// The real board under the simulated disk, with scoring, the sysop's editor, a signup, logons,
// a password change and an import in flight, ended by a kill or by a power cut right after its
// last player was told of an award: every point a player was told of is in the player file
// and in the period scores, every question the editor or the import said it stored is in its
// room, every account change told is in the account database, every file checks, and the
// board starts again.
#include "BoardProcess.h"
#include "TelnetTestClient.h"
#include "board/accounts/AccountStore.h"
#include "platform/host/QuestionHealth.h"
#include "platform/keyed/KeyedFile.h"
#include "questions/RoomQuestions.h"
#include "records/QuizFiles.h"
#include "tests/powercut/PowerCutRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace powercut {
namespace {

using namespace std::chrono_literals;
using servertest::BoardProcess;
using servertest::TelnetTestClient;

// Setup, the editor and the import all store this one answer, so playRooms can win without reading
// which question a room was put.
constexpr const char* ANSWER = "blue";  // the answer to every question of the rooms played
// The order matters: playRooms pairs players[n] with the n-th room here. The edited and the
// imported room are both in the list, so those writes go to files that are also being played.
constexpr int PLAYED_ROOMS[] = {5, 6, 7};
constexpr int EDITED_ROOM = 5;
constexpr int IMPORTED_ROOM = 6;
constexpr const char* EDITED_QUESTIONS[] = {"Edited while the power went, one?",
                                            "Edited while the power went, two?"};
constexpr const char* SIGNUP = "newcomer";
constexpr const char* CLERK = "clerk";
constexpr const char* CLERK_PASSWORD = "clerk-password-1";
constexpr const char* CLERK_NEW_PASSWORD = "clerk-password-2";
// The capital Y keeps this text from matching inside the two module prompts below, which end in
// "your choice: ".
constexpr const char* BOARD_PROMPT = "Your choice: ";
constexpr const char* MODULE_PROMPT = "Quizmoot - your choice: ";
constexpr const char* SYSOP_PROMPT = "Quizmoot sysop - your choice: ";

enum class Ending { Kill, PowerCut };

std::string playerOf(int room) {
    return "player" + std::to_string(room);
}

// A pack in the importer's format: question and answer lines.
std::string packText(const std::string& topic, int count) {
    // packText("Imported", 5) yields "Imported question 1?" and "blue" up to "Imported question
    // 5?" and "blue". runTools builds the same question texts again for its record, so the wording
    // must change in both places.
    std::string text;
    for (int n = 1; n <= count; ++n)
        text += topic + " question " + std::to_string(n) + "?\n" + ANSWER + "\n";
    return text;
}

// What the callers and the tools were told, to be found in the files after the end.
struct Told {
    std::map<std::string, long> points;  // by player
    std::vector<std::string> editedQuestions;
    std::vector<std::string> importedQuestions;
    std::vector<std::string> loggedOn;  // accounts whose logon was told (the board menu shown)
    bool signedUp = false;
    bool passwordChanged = false;
};

class Board : public testing::TestWithParam<Ending> {
protected:
    // Rooms and accounts are made first, then the baseline is taken, and only then does the board
    // start under the rig's environment. A fatal failure here skips the test body, but TearDown
    // still runs.
    void SetUp() override {
        ASSERT_TRUE(board_.ok()) << board_.log();
        board_.setOption("TICKSECS", "5");
        // The three players stay connected while the sysop, the newcomer and the clerk call in
        // turn, so at least four connections are open at once from one machine.
        board_.setConfig("maxConnectionsPerAddress", "16");
        const std::string& dir = board_.directory();
        const std::string pack = dir + "/../pack.txt";
        // The stream is a temporary, destroyed at the end of the statement, so the pack is flushed
        // and closed before the import tool opens it.
        std::ofstream(pack) << packText("Power cut", 8);
        for (const int room : PLAYED_ROOMS) {
            board_.setOption("GAME" + std::to_string(room), "Cut room " + std::to_string(room));
            ASSERT_EQ(
                board_.runTool("questions import " + dir + " " + std::to_string(room) + " " + pack),
                0)
                << board_.log();
            // The test logs these players on with the same rule, name plus "-password", as in
            // player5 with player5-password.
            ASSERT_EQ(board_.runTool("user add " + dir + " " + playerOf(room) + " --password " +
                                     playerOf(room) + "-password"),
                      0);
        }
        ASSERT_EQ(board_.runTool("user add " + dir + " " + CLERK + " --password " + CLERK_PASSWORD),
                  0);
        std::string cause;
        ASSERT_TRUE(rig_.baseline(cause)) << cause;
        board_.setEnvironment(rig_.environment());
        ASSERT_TRUE(board_.start({"--no-ssh"})) << board_.log();
    }

    void TearDown() override {
        // After a finished test the board is already down; this stops one that a failed assertion
        // left running.
        if (board_.running()) board_.stop();
    }

    // Returns the client whether or not the logon succeeded, and the connection lasts as long as
    // the caller keeps it. The checks are EXPECT because ASSERT cannot be used in a function that
    // returns a value.
    std::unique_ptr<TelnetTestClient> loggedOn(const std::string& userId,
                                               const std::string& password) {
        auto client = std::make_unique<TelnetTestClient>(board_.port());
        EXPECT_TRUE(client->waitFor("User-ID (or NEW): ")) << client->pendingText();
        client->sendLine(userId);
        EXPECT_TRUE(client->waitFor("Password: "));
        client->sendLine(password);
        // Without the menu the logon was never told, so nothing is recorded and no logon time is
        // demanded of the account later.
        if (client->waitFor(BOARD_PROMPT)) told_.loggedOn.push_back(userId);
        return client;
    }

    // Each player in a room of its own, answering until told of the points.
    void playRooms(std::vector<std::unique_ptr<TelnetTestClient>>& players) {
        // All players enter before any answers, which leaves the awards as the last thing the test
        // sees before the end. There must be no more players than PLAYED_ROOMS has entries.
        for (std::size_t n = 0; n < players.size(); ++n) {
            TelnetTestClient& player = *players[n];
            const std::string room = std::to_string(PLAYED_ROOMS[n]);
            player.sendLine("1");
            ASSERT_TRUE(player.waitFor(MODULE_PROMPT)) << player.pendingText();
            player.sendLine(room);
            ASSERT_TRUE(player.waitFor("You are in room " + room)) << player.pendingText();
        }
        for (std::size_t n = 0; n < players.size(); ++n) {
            // Every room was put a question at the first tick with a player in the game, so a
            // player may have come in after its announcement: the answer is said until it wins.
            bool won = false;
            // Twenty tries of at most one second each give a player about twenty seconds to meet a
            // question that is open.
            for (int tries = 0; tries < 20 && !won; ++tries) {
                players[n]->sendLine(ANSWER);
                won = players[n]->waitFor("Right!  You win ", 1s).has_value();
            }
            ASSERT_TRUE(won) << players[n]->pendingText() << board_.log();
            // The wait above ended just after "You win ", so the text returned here begins with
            // the number; stol reads the digits and ignores what follows them.
            const auto points = players[n]->waitFor(" points");
            ASSERT_TRUE(points);
            told_.points[playerOf(PLAYED_ROOMS[n])] += std::stol(*points);
        }
    }

    void editQuestions() {
        auto sysop = loggedOn("Sysop", servertest::SYSOP_PASSWORD);
        // The three keys are sent without waiting for the menus between them; the prompt awaited
        // next shows that all of them were taken.
        for (const char* key : {"1", "S", "A"}) sysop->sendLine(key);
        ASSERT_TRUE(sysop->waitFor("Add questions to which room")) << sysop->pendingText();
        sysop->sendLine(std::to_string(EDITED_ROOM));
        for (const char* question : EDITED_QUESTIONS) {
            ASSERT_TRUE(sysop->waitFor("New question")) << sysop->pendingText();
            sysop->sendLine(question);
            ASSERT_TRUE(sysop->waitFor("Its answer"));
            sysop->sendLine(ANSWER);
            // Only a question the editor confirmed is recorded. The test body later insists that
            // both were.
            if (sysop->waitFor("Question stored.")) told_.editedQuestions.push_back(question);
        }
        sysop->sendLine("X");
        EXPECT_TRUE(sysop->waitFor(SYSOP_PROMPT)) << sysop->pendingText();
    }

    void signUp() {
        auto caller = std::make_unique<TelnetTestClient>(board_.port());
        ASSERT_TRUE(caller->waitFor("User-ID (or NEW): "));
        caller->sendLine("NEW");
        ASSERT_TRUE(caller->waitFor("Choose a user-ID"));
        caller->sendLine(SIGNUP);
        ASSERT_TRUE(caller->waitFor("Choose a password"));
        caller->sendLine("newcomer-password");
        ASSERT_TRUE(caller->waitFor("again: "));
        caller->sendLine("newcomer-password");
        // The greeting spells out the name in SIGNUP, so the two change together. This caller does
        // not go through loggedOn, so only the account's existence is checked afterwards, not its
        // logon time.
        told_.signedUp = caller->waitFor("Welcome aboard, newcomer!").has_value();
    }

    // The tools beside the running board: an import into a played room and a new password.
    void runTools() {
        const std::string& dir = board_.directory();
        const std::string pack = dir + "/../more.txt";
        std::ofstream(pack) << packText("Imported", 5);
        // Both the exit code and the reported count must agree before the questions count as told.
        // The phrase fixes five questions and room 6, matching the pack above and IMPORTED_ROOM;
        // the setup pack has eight, so its import cannot be mistaken for this one.
        if (board_.runTool("questions import " + dir + " " + std::to_string(IMPORTED_ROOM) + " " +
                           pack) == 0 &&
            board_.log().find("stored 5 questions in room 6") != std::string::npos)
            for (int n = 1; n <= 5; ++n)
                told_.importedQuestions.push_back("Imported question " + std::to_string(n) + "?");
        told_.passwordChanged = board_.runTool("user passwd " + dir + " " + CLERK + " --password " +
                                               CLERK_NEW_PASSWORD) == 0;
        // Logging on with the new password puts the clerk among the accounts whose logon time must
        // be stored. The client is dropped at once.
        loggedOn(CLERK, CLERK_NEW_PASSWORD);
    }

    void end() {
        // Both endings start with the kill, so the board no longer runs when the rig cuts the
        // power. For Ending::Kill nothing more is done to the files.
        board_.kill();
        std::string cause;
        if (GetParam() == Ending::PowerCut) {
            ASSERT_TRUE(rig_.cutPower(cause)) << cause;
        }
    }

    // Must stay declared before rig_, which is initialised from its directory; members are built
    // in the order of declaration.
    BoardProcess board_;
    PowerCutRig rig_{board_.directory()};
    Told told_;
};

// Gives 0 when the file does not open or has no such player, so a lost record shows up in the
// caller as fewer points than were told.
long storedTotal(const std::string& dir, const std::string& userId) {
    keyed::KeyedFile file =
        keyed::open((dir + "/" + PLAYER_FILE_NAME).c_str(), PLAYER_RECORD_LENGTH);
    PlayerRecord record{};
    // The key is zero-filled and at most one byte less than its size is copied, because
    // string::copy adds no terminator. A longer user-ID would be cut short.
    char key[sizeof record.userId] = {};
    userId.copy(key, sizeof key - 1);
    const long total =
        file && keyed::obtain(&record, key, PLAYER_KEY_USER_ID, GET_EQUAL) ? record.total : 0;
    keyed::close(file);
    return total;
}

// A file that does not open gives an empty map, and the caller counts an absent player as 0
// points, so the loss fails there.
std::map<std::string, long> periodScores(const std::string& dir) {
    std::string cause;
    health::HealthFile* file = health::openHealthFile(dir + "/" + health::HEALTH_FILE_NAME, cause);
    std::vector<health::PeriodScore> best;
    if (file) health::bestOfPeriod(file, 0, 100, best, cause);
    health::closeHealthFile(file);
    std::map<std::string, long> points;
    for (const health::PeriodScore& score : best) points[score.userId] = score.points;
    return points;
}

std::vector<std::string> questionsOf(const std::string& dir, int room) {
    std::vector<packs::RoomQuestion> questions;
    std::string cause;
    EXPECT_TRUE(packs::readRoomQuestions(dir, room, questions, nullptr, cause)) << cause;
    std::vector<std::string> texts;
    for (const packs::RoomQuestion& question : questions) texts.push_back(question.question);
    return texts;
}

bool holds(const std::vector<std::string>& texts, const std::string& text) {
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

void expectToldIsStored(const std::string& dir, const Told& told) {
    const std::map<std::string, long> scores = periodScores(dir);
    for (const auto& [player, points] : told.points) {
        // The told points are a lower bound: with 30 told, a stored 30 or 40 passes and 20 fails.
        // Points stored but not yet told are no error.
        EXPECT_GE(storedTotal(dir, player), points) << player << " in the player file";
        EXPECT_GE(scores.count(player) ? scores.at(player) : 0, points)
            << player << " in the period scores";
    }
    for (const std::string& question : told.editedQuestions)
        EXPECT_TRUE(holds(questionsOf(dir, EDITED_ROOM), question)) << question;
    for (const std::string& question : told.importedQuestions)
        EXPECT_TRUE(holds(questionsOf(dir, IMPORTED_ROOM), question)) << question;
    server::AccountStore accounts;
    std::string cause;
    ASSERT_TRUE(accounts.open(dir + "/accounts.db", cause)) << cause;
    if (told.signedUp) {
        EXPECT_TRUE(accounts.find(SIGNUP)) << "the account made at the signup";
    }
    const auto clerk = accounts.find(CLERK);
    // The clerk was added before the baseline, so the account must be there whatever was told; the
    // password check below also needs it.
    ASSERT_TRUE(clerk);
    if (told.passwordChanged) {
        EXPECT_TRUE(server::verifyPassword(clerk->passwordHash, CLERK_NEW_PASSWORD));
    }
    for (const std::string& userId : told.loggedOn) {
        const auto account = accounts.find(userId);
        // Any nonzero time counts as stored; the time itself is not compared.
        EXPECT_TRUE(account && account->lastLogon != 0) << userId << "'s logon time";
    }
}

void expectFilesCheck(const std::string& dir) {
    for (const QuizFile& quizFile : QUIZ_FILES) {
        std::vector<std::string> problems;
        // Goes on to the remaining files after a failure, and prints only the first problem of
        // each.
        EXPECT_TRUE(keyed::checkFile(dir + "/" + quizFile.name, problems))
            << quizFile.name << ": " << (problems.empty() ? "" : problems.front());
    }
}

// The players log on first and stay connected through the editing, the signup and the tools.
// Playing comes last so that the end follows directly on the last award.
TEST_P(Board, ToldIsStored) {
    std::vector<std::unique_ptr<TelnetTestClient>> players;
    for (const int room : PLAYED_ROOMS)
        players.push_back(loggedOn(playerOf(room), playerOf(room) + "-password"));
    editQuestions();
    signUp();
    runTools();
    playRooms(players);
    // An ASSERT inside a helper returns only from that helper, so the body has to ask whether one
    // failed.
    ASSERT_FALSE(HasFatalFailure());
    // Everything must really have been told before the end. With empty records the later checks
    // would loop over nothing and pass.
    ASSERT_EQ(told_.points.size(), std::size(PLAYED_ROOMS));
    ASSERT_EQ(told_.editedQuestions.size(), std::size(EDITED_QUESTIONS));
    ASSERT_TRUE(told_.signedUp && told_.passwordChanged && !told_.importedQuestions.empty());
    end();
    ASSERT_FALSE(HasFatalFailure());

    // The files are read before the restart, so nothing the board does on starting can change what
    // is checked.
    expectToldIsStored(board_.directory(), told_);
    expectFilesCheck(board_.directory());
    // The rig's environment is cleared, so the board starts again without it on the files as the
    // end left them.
    board_.setEnvironment({});
    ASSERT_TRUE(board_.start({"--no-ssh"})) << board_.log();
    EXPECT_EQ(board_.stop(), 0) << board_.log();
}

// With the empty prefix the tests are named Board.ToldIsStored/Kill and
// Board.ToldIsStored/PowerCut.
INSTANTIATE_TEST_SUITE_P(, Board, testing::Values(Ending::Kill, Ending::PowerCut),
                         [](const testing::TestParamInfo<Ending>& param) {
                             return std::string(param.param == Ending::Kill ? "Kill" : "PowerCut");
                         });

}  // namespace
}  // namespace powercut
