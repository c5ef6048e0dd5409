// The board's tools under the simulated disk, the power cut right after they reported success:
// a board made by init (its configuration, message files with the fresh draw, keyed files with
// the sample questions QZLOAD imported, accounts, host key) serves and lets its sysop in, and
// a room exported to a file is there whole.
#include "BoardProcess.h"
#include "TelnetTestClient.h"
#include "board/BoardConfig.h"
#include "board/accounts/AccountStore.h"
#include "board/ssh/SshHostKey.h"
#include "questions/RoomQuestions.h"
#include "records/QuizFiles.h"
#include "tests/powercut/PowerCutRig.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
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

// A folder for a tool's output beside the test board's data directory.
std::string folderBeside(const BoardProcess& board, const std::string& name) {
    const fs::path folder = fs::path(board.directory()).parent_path() / name;
    ::mkdir(folder.c_str(), 0700);
    return folder.string();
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

TEST(Tools, InitThenCut) {
    BoardProcess board;  // its data directory gives way to the one made under the cut
    ASSERT_TRUE(board.ok()) << board.log();
    const std::string made = folderBeside(board, "made");
    PowerCutRig rig(made);
    std::string cause;
    ASSERT_TRUE(rig.baseline(cause)) << cause;
    board.setEnvironment(rig.environment());
    ASSERT_EQ(board.runTool("init " + made + " --sysop-password " + servertest::SYSOP_PASSWORD), 0)
        << board.log();
    ASSERT_TRUE(rig.cutPower(cause)) << cause;

    expectBoardMade(made);
    fs::remove_all(board.directory());
    fs::rename(made, board.directory());
    board.setEnvironment({});
    ASSERT_TRUE(board.start({"--no-ssh"})) << board.log();
    servertest::TelnetTestClient sysop(board.port());
    ASSERT_TRUE(sysop.waitFor("User-ID (or NEW): "));
    sysop.sendLine("Sysop");
    ASSERT_TRUE(sysop.waitFor("Password: "));
    sysop.sendLine(servertest::SYSOP_PASSWORD);
    EXPECT_TRUE(sysop.waitFor("Your choice: ")) << sysop.pendingText();
    EXPECT_EQ(board.stop(), 0) << board.log();
}

TEST(Tools, ExportThenCut) {
    BoardProcess board;
    ASSERT_TRUE(board.ok()) << board.log();
    const std::string exports = folderBeside(board, "exports");
    PowerCutRig rig(exports);
    std::string cause;
    ASSERT_TRUE(rig.baseline(cause)) << cause;
    board.setEnvironment(rig.environment());
    ASSERT_EQ(board.runTool("questions export " + board.directory() + " 0 --output " + exports +
                            "/room0.txt"),
              0)
        << board.log();
    ASSERT_TRUE(rig.cutPower(cause)) << cause;

    board.setEnvironment({});
    const std::string again = folderBeside(board, "again") + "/room0.txt";
    ASSERT_EQ(board.runTool("questions export " + board.directory() + " 0 --output " + again), 0);
    EXPECT_FALSE(fileText(again).empty());
    EXPECT_EQ(fileText(exports + "/room0.txt"), fileText(again));
}

}  // namespace
}  // namespace powercut
