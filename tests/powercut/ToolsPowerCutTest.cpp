// The board's tools under the simulated disk, the power cut right after they reported success:
// a board made by init (its configuration, message files with the fresh draw, keyed files with
// the sample questions QZLOAD imported, accounts, host key) serves and lets its sysop in, and
// a room exported to a file is there whole.
#include "BoardProcess.h"
#include "TelnetTestClient.h"
#include "board/BoardConfig.h"
#include "board/DataDirectory.h"
#include "board/accounts/AccountStore.h"
#include "board/ssh/SshHostKey.h"
#include "questions/RoomQuestions.h"
#include "records/QuizFiles.h"
#include "tests/powercut/PowerCutRig.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace powercut {
namespace {

namespace fs = std::filesystem;
using servertest::BoardProcess;

std::string fileText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void expectBoardMade(const std::string& dir) {
    server::BoardConfig config;
    std::string cause;
    EXPECT_TRUE(server::loadBoardConfig(dir + "/bbshost.toml", config, cause)) << cause;
    EXPECT_NE(fileText(dir + "/QZMOOT.MCV").find("DRAWMODE  text       {fresh}"),
              std::string::npos);
    EXPECT_FALSE(fileText(dir + "/QZMOOT.MDF").empty());
    for (const QuizFile& quizFile : QUIZ_FILES) {
        std::vector<std::string> problems;
        EXPECT_TRUE(keyed::checkFile(dir + "/" + quizFile.name, problems)) << quizFile.name;
    }
    std::vector<packs::RoomQuestion> questions;
    EXPECT_TRUE(packs::readRoomQuestions(dir, 0, questions, nullptr, cause)) << cause;
    EXPECT_FALSE(questions.empty()) << "the sample questions of room 0";
    server::AccountStore accounts;
    ASSERT_TRUE(accounts.open(dir + "/accounts.db", cause)) << cause;
    EXPECT_TRUE(accounts.find("Sysop"));
    server::SshHostKey key;
    EXPECT_TRUE(key.load(dir + "/" + server::SSH_HOST_KEY_FILE, cause)) << cause;
}

// The test board's tools run under the simulated disk, which watches a folder beside the
// board's data directory.
class Tools : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(board_.ok()) << board_.log(); }

    // The watched folder `name`, made now; what is in it so far counts as synced.
    std::string watch(const std::string& name) {
        const fs::path folder = fs::path(board_.directory()).parent_path() / name;
        ::mkdir(folder.c_str(), 0700);
        rig_ = std::make_unique<PowerCutRig>(folder.string());
        std::string cause;
        EXPECT_TRUE(rig_->baseline(cause)) << cause;
        board_.setEnvironment(rig_->environment());
        return folder.string();
    }

    void cutPower() {
        std::string cause;
        ASSERT_TRUE(rig_->cutPower(cause)) << cause;
        board_.setEnvironment({});
    }

    BoardProcess board_;  // its data directory may give way to one made under the cut
    std::unique_ptr<PowerCutRig> rig_;
};

TEST_F(Tools, InitThenCut) {
    const std::string made = watch("made");
    ASSERT_EQ(board_.runTool("init " + made + " --sysop-password " + servertest::SYSOP_PASSWORD), 0)
        << board_.log();
    cutPower();

    expectBoardMade(made);
    fs::remove_all(board_.directory());
    fs::rename(made, board_.directory());
    ASSERT_TRUE(board_.start({"--no-ssh"})) << board_.log();
    servertest::TelnetTestClient sysop(board_.port());
    ASSERT_TRUE(sysop.waitFor("User-ID (or NEW): "));
    sysop.sendLine("Sysop");
    ASSERT_TRUE(sysop.waitFor("Password: "));
    sysop.sendLine(servertest::SYSOP_PASSWORD);
    EXPECT_TRUE(sysop.waitFor("Your choice: ")) << sysop.pendingText();
    EXPECT_EQ(board_.stop(), 0) << board_.log();
}

TEST_F(Tools, ExportThenCut) {
    const std::string exports = watch("exports");
    ASSERT_EQ(board_.runTool("questions export " + board_.directory() + " 0 --output " + exports +
                             "/room0.txt"),
              0)
        << board_.log();
    cutPower();

    const std::string again = exports + "/../room0-again.txt";
    ASSERT_EQ(board_.runTool("questions export " + board_.directory() + " 0 --output " + again), 0);
    EXPECT_FALSE(fileText(again).empty());
    EXPECT_EQ(fileText(exports + "/room0.txt"), fileText(again));
}

}  // namespace
}  // namespace powercut
