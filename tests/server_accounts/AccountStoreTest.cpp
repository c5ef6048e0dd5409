// The account database: user-IDs unique regardless of case, keys, passwords, logon times,
// persistence and refusing files that are not account databases.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fstream>

#include "AccountsTestSupport.h"
#include "platform/server/AccountStore.h"

using server::Account;
using server::AccountStore;

namespace {

// A fast stand-in hash: the store keeps any text; the real hashing has tests of its own.
const std::string HASH_A = "$argon2id$v=19$m=65536,t=2,p=1$stored-a";
// Differs from HASH_A in its last letter only, so a test can tell which of two writes reached the
// database.
const std::string HASH_B = "$argon2id$v=19$m=65536,t=2,p=1$stored-b";

// Gives each test a database of its own. The folder is declared before the store, so it is made
// first and destroyed last, and the path stays valid as long as the store lives.
class AccountStoreTest : public testing::Test {
protected:
    // The third argument lets open make the file, which a new folder does not have yet. A failed
    // assertion here also keeps the test body from running on a closed store.
    void SetUp() override {
        std::string cause;
        ASSERT_TRUE(store.open(path(), cause, true)) << cause;
    }
    std::string path() const { return dir.path("accounts.db").string(); }

    accountstest::TempDir dir;
    AccountStore store;
};

TEST_F(AccountStoreTest, CreatedAccountIsFoundRegardlessOfCase) {
    std::string cause;
    // The keys go in with mixed case and out of order. They come back in capitals and sorted, so
    // "vip", "SYSOP" is read as "SYSOP", "VIP".
    ASSERT_TRUE(store.create("MixedCase", HASH_A, {"vip", "SYSOP"}, cause)) << cause;
    for (const char* asked : {"MixedCase", "mixedcase", "MIXEDCASE"}) {
        std::optional<Account> found = store.find(asked);
        ASSERT_TRUE(found) << asked;
        EXPECT_EQ(found->userId, "MixedCase") << "the user-ID keeps the case it was made with";
        EXPECT_EQ(found->passwordHash, HASH_A);
        EXPECT_EQ(found->keys, (std::vector<std::string>{"SYSOP", "VIP"}));
        // The store sets the creation time itself, since create is given none. A last logon of 0
        // stands for an account that has not logged on yet.
        EXPECT_GT(found->created, 0);
        EXPECT_EQ(found->lastLogon, 0);
    }
    // A user-ID must match as a whole; the start of one is not enough.
    EXPECT_FALSE(store.find("Mixed"));
    // Pasted into a quoted comparison, this text would make the condition true for every row and
    // bring back MixedCase.
    EXPECT_FALSE(store.find("x' OR '1'='1")) << "user-IDs are bound, never pasted into SQL";
}

TEST_F(AccountStoreTest, UserIdTakenRegardlessOfCase) {
    std::string cause;
    ASSERT_TRUE(store.create("Alice", HASH_A, {}, cause)) << cause;
    for (const char* again : {"Alice", "alice", "ALICE"}) {
        // Each attempt offers the other hash, so the check after the loop would show an
        // overwritten account.
        EXPECT_FALSE(store.create(again, HASH_B, {}, cause)) << again;
        EXPECT_NE(cause.find("taken"), std::string::npos) << cause;
    }
    EXPECT_EQ(store.find("alice")->passwordHash, HASH_A) << "a refused duplicate changes nothing";
    // Counting the rows catches a second account that a lookup of one user-ID would not reveal.
    EXPECT_EQ(store.list().size(), 1u);
}

// Each call has one bad argument and is otherwise acceptable, and the empty list at the end shows
// that a refusal leaves no row behind.
TEST_F(AccountStoreTest, CreateRefusesBadUserIdsKeysAndEmptyHashes) {
    std::string cause;
    EXPECT_FALSE(store.create("no", HASH_A, {}, cause));
    EXPECT_FALSE(store.create("has space", HASH_A, {}, cause));
    EXPECT_FALSE(store.create("Carol", HASH_A, {"MUCH-TOO-LONG-KEY"}, cause));
    EXPECT_FALSE(store.create("Carol", "", {}, cause));
    EXPECT_TRUE(store.list().empty());
}

TEST_F(AccountStoreTest, PasswordKeysAndLogonAreChanged) {
    std::string cause;
    ASSERT_TRUE(store.create("Dave", HASH_A, {"A"}, cause)) << cause;
    ASSERT_TRUE(store.setPassword("DAVE", HASH_B, cause)) << cause;
    // The new list replaces "A" rather than adding to it. In capitals it is Z, B, Z; sorted and
    // with the repeat dropped, B, Z.
    ASSERT_TRUE(store.setKeys("dave", {"z", "b", "Z"}, cause)) << cause;
    ASSERT_TRUE(store.recordLogon("Dave", 1700000000));
    // Read once after all three changes, so it also shows that no later change undid an earlier
    // one.
    Account dave = *store.find("Dave");
    EXPECT_EQ(dave.passwordHash, HASH_B);
    EXPECT_EQ(dave.keys, (std::vector<std::string>{"B", "Z"}));
    EXPECT_EQ(dave.lastLogon, 1700000000);

    EXPECT_FALSE(store.setPassword("Nobody", HASH_B, cause));
    EXPECT_NE(cause.find("Nobody"), std::string::npos);
    EXPECT_FALSE(store.setKeys("Nobody", {}, cause));
    EXPECT_FALSE(store.recordLogon("Nobody", 1));
    // One bad key refuses the whole list and the former keys stay, whereas the empty list further
    // down is valid and removes them all.
    EXPECT_FALSE(store.setKeys("Dave", {"bad key"}, cause));
    EXPECT_EQ(store.find("Dave")->keys, (std::vector<std::string>{"B", "Z"}));
    ASSERT_TRUE(store.setKeys("Dave", {}, cause));
    EXPECT_TRUE(store.find("Dave")->keys.empty());
}

TEST_F(AccountStoreTest, ListIsOrderedRegardlessOfCaseAndSurvivesReopening) {
    std::string cause;
    // Added in neither order that matters: by byte values "Bravo" would come first, as capitals
    // sort before small letters.
    for (const char* id : {"charlie", "Bravo", "alpha"})
        ASSERT_TRUE(store.create(id, HASH_A, {}, cause)) << cause;
    store.close();
    AccountStore again;
    // Opened without leave to create, so the accounts listed can only come from the file the first
    // store wrote.
    ASSERT_TRUE(again.open(path(), cause)) << cause;
    std::vector<std::string> ids;
    for (const Account& account : again.list()) ids.push_back(account.userId);
    EXPECT_EQ(ids, (std::vector<std::string>{"alpha", "Bravo", "charlie"}));
}

TEST(AccountStoreOpen, RefusesMissingFilesAndOtherDatabases) {
    accountstest::TempDir dir;
    AccountStore store;
    std::string cause;
    EXPECT_FALSE(store.open(dir.path("missing.db").string(), cause));
    EXPECT_FALSE(std::filesystem::exists(dir.path("missing.db")))
        << "open without create makes no file";

    // The unnamed stream is closed at the end of this statement, so the text is on disk before
    // open reads it. Leave to create must not turn into leave to overwrite.
    std::ofstream(dir.path("text.db")) << "not a database at all, just some text in a file\n";
    EXPECT_FALSE(store.open(dir.path("text.db").string(), cause, true));

    // This one is a valid SQLite database with a foreign table, so the file format alone must not
    // be enough to be accepted.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(dir.path("other.db").string().c_str(), &other), SQLITE_OK);
    sqlite3_exec(other, "CREATE TABLE t (x)", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    EXPECT_FALSE(store.open(dir.path("other.db").string(), cause, true));
    EXPECT_NE(cause.find("not an account database"), std::string::npos) << cause;
    EXPECT_FALSE(store.isOpen());
}

TEST(AccountStoreOpen, UniqueIndexIgnoresCaseInTheFileItself) {
    // Another writer (the sqlite3 shell, an older tool) meets the same rule.
    accountstest::TempDir dir;
    AccountStore store;
    std::string cause;
    ASSERT_TRUE(store.open(dir.path("accounts.db").string(), cause, true)) << cause;
    ASSERT_TRUE(store.create("Eve", HASH_A, {}, cause));
    store.close();
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(dir.path("accounts.db").string().c_str(), &db), SQLITE_OK);
    // The insert goes round the store, so only a rule kept in the database itself can refuse EVE
    // beside Eve.
    EXPECT_NE(
        sqlite3_exec(
            db, "INSERT INTO accounts (user_id, password_hash, created) VALUES ('EVE', 'x', 1)",
            nullptr, nullptr, nullptr),
        SQLITE_OK);
    sqlite3_close(db);
}

}  // namespace
