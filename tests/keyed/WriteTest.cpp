// Writing through the real layer: duplicate unique keys refused with nothing changed, updates
// needing a current record, duplicates of a non-unique key accepted, and writes on a full disk
// refused with nothing changed until there is room again.
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>

#include "tests/keyed/KeyedTestSupport.h"
#include "tests/support/SmallFilesystem.h"

namespace {

using namespace keyedtest;

// Drives the keyed layer's insert, update and obtain calls against a player file created afresh
// for each test, then checks return values, the last status, the recorded failures and what a
// later read finds. A successful insert or obtain leaves a current record that the next update
// rewrites, so the order of calls decides which record a test changes. Failures arrive through a
// handler set outside any file handle, so the recorded list is cleared before the calls under
// test.
class Writes : public ::testing::Test {
protected:
    void SetUp() override {
        keyed::setFailureHandler(recordingHandler);
        clearFailures();
        createPlayerFile(dir.path(PLAYER_FILE_NAME));
        players = keyed::open(dir.path(PLAYER_FILE_NAME).c_str(), PLAYER_RECORD_LENGTH);
        ASSERT_NE(players, nullptr);
    }
    void TearDown() override { keyed::close(players); }

    int64_t recordCount() {
        keyed::FileDescription description{};
        std::string cause;
        EXPECT_TRUE(keyed::describeFile(dir.path(PLAYER_FILE_NAME), description, cause)) << cause;
        return description.recordCount;
    }

    // Looks the player up by user id and, as a side effect, makes the record found the current
    // one. The result of obtain is not checked here, so callers compare the returned fields.
    PlayerRecord find(const char* userId) {
        PlayerRecord key = makePlayer(userId, 0), record = makePlayer("(none)", 0);
        keyed::obtain(&record, key.userId, PLAYER_KEY_USER_ID, GET_EQUAL);
        return record;
    }

    TempDir dir;
    keyed::KeyedFile players = nullptr;
};

// Insert with a duplicate unique key fails and changes nothing.
TEST_F(Writes, DuplicateInsertFails) {
    PlayerRecord alice = makePlayer("Alice", 12);
    ASSERT_EQ(keyed::insert(&alice), 1);
    const int32_t position = keyed::currentPosition();
    // The spellings differ from the stored id in case alone, so all three must clash on a key that
    // ignores case.
    for (const char* clash : {"Alice", "ALICE", "alice"}) {
        PlayerRecord other = makePlayer(clash, 99);
        // Makes the refused record differ from the stored one in its reserved bytes too, so the
        // whole-record comparison below would notice a partial overwrite there.
        std::memset(other.reserved, 0xAB, sizeof other.reserved);
        EXPECT_EQ(keyed::insert(&other), 0) << clash;
        EXPECT_EQ(keyed::lastStatus(), keyed::STATUS_DUPLICATE_KEY);
    }
    ASSERT_EQ(failures().size(), 3u);
    EXPECT_EQ(failures()[0].operation, "INSERT");
    EXPECT_EQ(failures()[0].status, keyed::STATUS_DUPLICATE_KEY);
    EXPECT_EQ(failures()[0].fileName, dir.path(PLAYER_FILE_NAME));
    EXPECT_EQ(recordCount(), 1);
    // Compared before find, which sets the position itself and would hide a change.
    EXPECT_EQ(keyed::currentPosition(), position) << "a failed insert keeps the current record";
    const PlayerRecord stored = find("Alice");
    EXPECT_EQ(std::memcmp(&stored, &alice, sizeof alice), 0);
}

// Three records share the total 50, and an update that writes 50 again under an unchanged user id
// clashes neither with the others nor with itself.
TEST_F(Writes, DuplicateTotalsAllowed) {
    for (const char* id : {"a", "b", "c"}) {
        PlayerRecord player = makePlayer(id, 50);
        ASSERT_EQ(keyed::insert(&player), 1);
    }
    // The last insert left "c" current, so "a" has to be read before it can be updated.
    PlayerRecord record = find("a");
    record.total = 50;
    EXPECT_EQ(keyed::update(&record), 1);
    EXPECT_TRUE(failures().empty());
    EXPECT_EQ(recordCount(), 3);
}

// Update to a duplicate unique key fails and changes nothing.
TEST_F(Writes, DuplicateUpdateFails) {
    PlayerRecord a = makePlayer("a", 1), b = makePlayer("b", 2);
    ASSERT_EQ(keyed::insert(&a), 1);
    ASSERT_EQ(keyed::insert(&b), 1);
    find("b");  // makes b the current record
    // "A" matches the user id of the first record when case is ignored, while the current record
    // is "b".
    PlayerRecord renamed = makePlayer("A", 500);
    EXPECT_EQ(keyed::update(&renamed), 0);
    EXPECT_EQ(keyed::lastStatus(), keyed::STATUS_DUPLICATE_KEY);
    EXPECT_EQ(find("b").total, 2);
    EXPECT_EQ(find("a").total, 1);
    PlayerRecord best;
    // The last record in total order has the highest total: 2 from "b", or 500 if the refused
    // update had reached this key.
    ASSERT_EQ(keyed::obtain(&best, nullptr, PLAYER_KEY_TOTAL, GET_LAST), 1);
    EXPECT_EQ(best.total, 2) << "the total of the refused update is not in the key";
}

// Update without a current record fails.
TEST_F(Writes, UpdateWithoutCurrent) {
    // Nothing has been inserted or obtained since the file was opened, so there is no position to
    // update.
    PlayerRecord record = makePlayer("a", 1);
    EXPECT_EQ(keyed::update(&record), 0);
    EXPECT_EQ(keyed::lastStatus(), keyed::STATUS_INVALID_POSITIONING);
    ASSERT_EQ(failures().size(), 1u);
    EXPECT_EQ(failures()[0].operation, "UPDATE");
    EXPECT_EQ(recordCount(), 0);
}

// Inserted record becomes current and writes survive reopening.
TEST_F(Writes, InsertIsCurrentAndKept) {
    PlayerRecord a = makePlayer("a", 1);
    ASSERT_EQ(keyed::insert(&a), 1);
    a.total = 42;
    a.gameScores[3] = 42;
    ASSERT_EQ(keyed::update(&a), 1) << "update rewrites the record just inserted";
    // Closing first makes the read below go through a new handle instead of the one that wrote the
    // record.
    keyed::close(players);
    players = keyed::open(dir.path(PLAYER_FILE_NAME).c_str(), PLAYER_RECORD_LENGTH);
    ASSERT_NE(players, nullptr);
    const PlayerRecord stored = find("a");
    EXPECT_EQ(stored.total, 42);
    EXPECT_EQ(stored.gameScores[3], 42);
}

// A player file on a real filesystem of 2 MiB that a test fills to the last byte.
class FullDisk : public ::testing::Test {
protected:
    void SetUp() override {
        keyed::setFailureHandler(recordingHandler);
        clearFailures();
        std::filesystem::create_directory(dir.path("small"));
        disk = std::make_unique<testsupport::SmallFilesystem>(dir.path("small"), 2 << 20);
        // A skip here still runs TearDown, with players null.
        if (!disk->mounted()) GTEST_SKIP() << disk->whyNot();
        path = (dir.path("small") / PLAYER_FILE_NAME).string();
        // Created after the mount, so that the file lies on the small disk and competes for its
        // space.
        createPlayerFile(path);
        players = keyed::open(path.c_str(), PLAYER_RECORD_LENGTH);
        ASSERT_NE(players, nullptr);
    }
    void TearDown() override { keyed::close(players); }

    int64_t recordCount() {
        keyed::FileDescription description{};
        std::string cause;
        EXPECT_TRUE(keyed::describeFile(path, description, cause)) << cause;
        return description.recordCount;
    }

    TempDir dir;
    std::unique_ptr<testsupport::SmallFilesystem> disk;  // unmounted before dir goes
    std::string path;
    keyed::KeyedFile players = nullptr;
};

// Writes on a full disk are refused with their cause and succeed once there is room.
TEST_F(FullDisk, RefusedThenWorkAgain) {
    PlayerRecord alice = makePlayer("Alice", 10);
    ASSERT_EQ(keyed::insert(&alice), 1);
    ASSERT_TRUE(disk->fill());

    PlayerRecord bob = makePlayer("Bob", 20);
    EXPECT_EQ(keyed::insert(&bob), 0);
    EXPECT_EQ(keyed::lastStatus(), keyed::STATUS_DISK_FULL);
    // Read before the next successful call, because success empties the cause, as checked further
    // down.
    EXPECT_STREQ(keyed::lastFailureCause(), std::strerror(ENOSPC));
    PlayerRecord raised = alice;
    raised.total = 99;
    PlayerRecord key = makePlayer("Alice", 0);
    // Reading still works on the full disk, and it makes Alice current, so the update below fails
    // for lack of room and not for lack of a position.
    ASSERT_EQ(keyed::obtain(&alice, key.userId, PLAYER_KEY_USER_ID, GET_EQUAL), 1);
    EXPECT_EQ(keyed::update(&raised), 0);
    EXPECT_EQ(keyed::lastStatus(), keyed::STATUS_DISK_FULL);
    // Two refusals, one for the insert and one for the update; the obtain between them adds none.
    ASSERT_EQ(failures().size(), 2u);
    EXPECT_EQ(failures()[0].operation, "INSERT");
    EXPECT_EQ(failures()[1].operation, "UPDATE");
    EXPECT_EQ(failures()[1].fileName, path);
    EXPECT_EQ(recordCount(), 1);
    PlayerRecord stored{};
    ASSERT_EQ(keyed::obtain(&stored, key.userId, PLAYER_KEY_USER_ID, GET_EQUAL), 1);
    EXPECT_EQ(stored.total, 10) << "the refused update left the record as it was";

    disk->makeRoom();
    EXPECT_EQ(keyed::insert(&bob), 1);
    EXPECT_STREQ(keyed::lastFailureCause(), "");
    // The insert made Bob current. Without this read, the update would try to turn Bob's record
    // into a second Alice.
    ASSERT_EQ(keyed::obtain(&stored, key.userId, PLAYER_KEY_USER_ID, GET_EQUAL), 1);
    EXPECT_EQ(keyed::update(&raised), 1);
    EXPECT_EQ(failures().size(), 2u);
    EXPECT_EQ(recordCount(), 2);
    keyed::close(players);
    // Keeps TearDown from closing the same handle twice.
    players = nullptr;
    std::vector<std::string> problems;
    EXPECT_TRUE(keyed::checkFile(path, problems)) << testing::PrintToString(problems);
}

// Opening a file on a disk that refuses to write: the status and the cause say so, never
// "not a keyed file".
TEST(Unwritable, OpenGivesCause) {
    for (const testsupport::DiskRefusal& c : testsupport::DISK_REFUSALS) {
        SCOPED_TRACE(c.what);
        keyed::setFailureHandler(recordingHandler);
        clearFailures();
        TempDir dir;
        std::filesystem::create_directory(dir.path("small"));
        testsupport::SmallFilesystem disk(dir.path("small"), 1 << 20);
        // Leaves the whole test, so the remaining refusals are not tried either.
        if (!disk.mounted()) GTEST_SKIP() << disk.whyNot();
        const std::string path = (dir.path("small") / PLAYER_FILE_NAME).string();
        createPlayerFile(path);
        // Applied through a pointer to member once a valid file exists, so the failed open comes
        // from the disk and not from the file's content.
        ASSERT_TRUE((disk.*c.spoil)());
        EXPECT_EQ(keyed::open(path.c_str(), PLAYER_RECORD_LENGTH), nullptr);
        EXPECT_EQ(keyed::lastStatus(),
                  c.systemError == ENOSPC ? keyed::STATUS_DISK_FULL : keyed::STATUS_IO_ERROR);
        // Searches for the system's error text within the cause, which may say more around it.
        EXPECT_NE(std::string(keyed::lastFailureCause()).find(std::strerror(c.systemError)),
                  std::string::npos)
            << keyed::lastFailureCause();
        // The list is cleared on each pass, so one failed open gives exactly one entry.
        ASSERT_EQ(failures().size(), 1u);
        EXPECT_EQ(failures()[0].operation, "OPEN");
    }
}

}  // namespace
