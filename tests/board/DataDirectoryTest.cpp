// The real bbshost and its data directory: one board per directory (a second one is refused
// while the first runs, and starts once it has stopped), every file the board makes is its
// owner's alone, a directory open to others is named in the log, a disk that refuses to write
// at start is reported with its real cause, and the files' format numbers are checked at start.
#include "BoardProcess.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "tests/support/SmallFilesystem.h"
#include "tests/support/TempFolder.h"

namespace servertest {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr fs::perms NOT_THE_OWNER = fs::perms::group_all | fs::perms::others_all;

// What a second `bbshost serve DIR` wrote and how it ended; it is stopped after 20 seconds if
// it has not ended by then (a board that wrongly starts would listen for ever).
struct ServeRun {
    int status = -1;
    std::string output;
};

ServeRun serveOnce(const std::string& directory, const std::string& outputPath) {
    const std::string command = "timeout 20 " + std::string(BBSHOST_PATH) + " serve " + directory +
                                " --listen 127.0.0.1:0 --web 127.0.0.1:0 --no-ssh >" + outputPath +
                                " 2>&1 </dev/null";
    const int status = std::system(command.c_str());
    std::ifstream in(outputPath);
    std::stringstream text;
    text << in.rdbuf();
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, text.str()};
}

// The format number (SQLite's user_version) of a database file; `set` replaces it first.
int formatNumber(const std::string& path, std::optional<int> set = std::nullopt) {
    sqlite3* db = nullptr;
    int format = -1;
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK &&
        (!set || sqlite3_exec(db, ("PRAGMA user_version=" + std::to_string(*set)).c_str(), nullptr,
                              nullptr, nullptr) == SQLITE_OK) &&
        sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW)
        format = sqlite3_column_int(statement, 0);
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return format;
}

class DataDir : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(board.ok()) << board.log(); }
    void TearDown() override {
        if (!board.running()) return;
        EXPECT_EQ(board.stop(), 0) << board.log();
    }

    BoardProcess board;
    testsupport::TempFolder scratch{"bbshost-datadir"};
};

// A second board is refused while the first runs.
TEST_F(DataDir, SecondBoardRefused) {
    ASSERT_TRUE(board.start()) << board.log();
    const ServeRun second = serveOnce(board.directory(), scratch.path("second.log").string());
    EXPECT_EQ(second.status, 1) << second.output;
    EXPECT_NE(second.output.find("is in use by another board (process " +
                                 std::to_string(board.pid()) + ")"),
              std::string::npos)
        << second.output;
    EXPECT_EQ(second.output.find("listening on"), std::string::npos) << second.output;

    ASSERT_EQ(board.stop(), 0) << board.log();
    EXPECT_TRUE(board.start()) << "the lock went with the first board: " << board.log();
}

// Every file the board makes is its owner's alone.
TEST_F(DataDir, FilesOwnerOnly) {
    ASSERT_TRUE(board.start()) << board.log();
    for (const char* made : {"bbshost.lock", "accounts.db-wal", "QZMOOTPL.DAT-shm", "door.sock"})
        EXPECT_TRUE(fs::exists(fs::path(board.directory()) / made)) << made;
    for (const fs::directory_entry& entry : fs::directory_iterator(board.directory())) {
        // The door socket is the owner's and the group's: that is the doors' credential.
        if (entry.path().filename() == "door.sock") {
            EXPECT_EQ(entry.status().permissions() & fs::perms::all,
                      fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                          fs::perms::group_write);
            continue;
        }
        EXPECT_EQ(entry.status().permissions() & NOT_THE_OWNER, fs::perms::none)
            << entry.path().filename();
    }
    EXPECT_EQ(board.log().find("other users of this machine"), std::string::npos) << board.log();
}

// A directory open to others is named in the log.
TEST_F(DataDir, OpenDirectoryLogged) {
    const fs::path directory = board.directory();
    fs::permissions(directory, fs::perms::group_read | fs::perms::group_exec,
                    fs::perm_options::add);
    fs::permissions(directory / "QZMOOT03.DAT", fs::perms::others_read, fs::perm_options::add);
    ASSERT_TRUE(board.start()) << board.log();
    const std::string log = board.log();
    EXPECT_NE(log.find("warning: other users of this machine can reach " + directory.string() +
                       " (the directory, QZMOOT03.DAT)"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("chmod -R go= " + directory.string()), std::string::npos) << log;
}

// The board's files copied onto a small filesystem that is then filled or made read-only.
TEST_F(DataDir, UnwritableDiskNamed) {
    for (const testsupport::DiskRefusal& c : testsupport::DISK_REFUSALS) {
        SCOPED_TRACE(c.what);
        const fs::path copy = scratch.path(std::string("copy-") + c.what);
        fs::create_directory(copy);
        testsupport::SmallFilesystem disk(copy, 8 << 20);
        if (!disk.mounted()) GTEST_SKIP() << disk.whyNot();
        fs::copy(board.directory(), copy, fs::copy_options::recursive);
        ASSERT_TRUE((disk.*c.spoil)());
        const ServeRun run = serveOnce(copy.string(), scratch.path("run.log").string());
        EXPECT_EQ(run.status, 1) << run.output;
        EXPECT_NE(run.output.find(std::strerror(c.systemError)), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("not an account database"), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("not a keyed file"), std::string::npos) << run.output;
    }
}

// A file that a later version of the board wrote (a format number above this one's) stops the
// start with its name and is left as it is; a directory of files from before the numbers were
// kept (0) starts, and the files that the board brings up to date on opening are stamped.
TEST_F(DataDir, FormatsCheckedAtStart) {
    ASSERT_TRUE(board.start()) << board.log();  // the question-health file is made at start
    ASSERT_EQ(board.stop(), 0) << board.log();
    const fs::path dir = board.directory();
    const struct {
        const char* file;
        const char* named;  // how the refusal names it
    } newer[] = {
        {"QZMOOT03.DAT",
         "QZMOOT03.DAT: made by a newer version of the program (keyed file "
         "format 2; this one reads formats up to 1)"},
        {"QZMOOTPL.DAT",
         "QZMOOTPL.DAT: made by a newer version of the program (keyed file "
         "format 2; this one reads formats up to 1)"},
        {"question-health.db",
         "question-health.db: made by a newer version of the program "
         "(format 2; this one reads formats up to 1)"},
        {"accounts.db",
         "accounts.db: made by a newer version of bbshost (account database "
         "format 2; this one reads formats up to 1)"},
    };
    for (const auto& c : newer) {
        SCOPED_TRACE(c.file);
        ASSERT_EQ(formatNumber((dir / c.file).string()), 1) << "a new board's file is stamped";
        formatNumber((dir / c.file).string(), 2);
        const ServeRun run = serveOnce(dir.string(), scratch.path("newer.log").string());
        EXPECT_EQ(run.status, 1) << run.output;
        EXPECT_NE(run.output.find(c.named), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("listening on"), std::string::npos) << run.output;
        EXPECT_EQ(formatNumber((dir / c.file).string()), 2) << "the refused file is left alone";
        formatNumber((dir / c.file).string(), 1);
    }

    for (const auto& c : newer) formatNumber((dir / c.file).string(), 0);
    ASSERT_TRUE(board.start()) << "a directory from before the format numbers: " << board.log();
    ASSERT_EQ(board.stop(), 0) << board.log();
    EXPECT_EQ(formatNumber((dir / "accounts.db").string()), 1);
    EXPECT_EQ(formatNumber((dir / "question-health.db").string()), 1);
}

}  // namespace
}  // namespace servertest
