// The account database: user-IDs unique regardless of case, keys, passwords, logon times, SSH
// keys, persistence, databases from before SSH, and refusing files that are not account
// databases.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cerrno>
#include <cstring>
#include <fstream>

#include "AccountsTestSupport.h"
#include "board/accounts/AccountStore.h"
#include "tests/support/SmallFilesystem.h"

using server::Account;
using server::AccountStore;

namespace {

// A fast stand-in hash: the store keeps any text; the real hashing has tests of its own.
const std::string HASH_A = "$argon2id$v=19$m=65536,t=2,p=1$stored-a";
// Differs from HASH_A only in its last letter, so a test can tell which of the two texts an
// account holds after a change or a refusal.
const std::string HASH_B = "$argon2id$v=19$m=65536,t=2,p=1$stored-b";

// Gives each TEST_F a folder and a new database of its own, so accounts made in one test cannot
// turn up in another.
class Store : public testing::Test {
protected:
    // The third argument lets open() make the file; without it a missing file is refused. A fatal
    // failure here keeps the test body from running on a closed store.
    void SetUp() override {
        std::string cause;
        ASSERT_TRUE(store.open(path(), cause, true)) << cause;
    }
    std::string path() const { return dir.path("accounts.db").string(); }

    // Declared before the store and therefore destroyed after it: the store lets go of its file
    // before the folder object goes.
    accountstest::TempDir dir;
    AccountStore store;
};

// Created account is found regardless of case.
TEST_F(Store, FoundRegardlessOfCase) {
    std::string cause;
    ASSERT_TRUE(store.create("MixedCase", HASH_A, {"vip", "SYSOP"}, cause)) << cause;
    for (const char* asked : {"MixedCase", "mixedcase", "MIXEDCASE"}) {
        std::optional<Account> found = store.find(asked);
        ASSERT_TRUE(found) << asked;
        EXPECT_EQ(found->userId, "MixedCase") << "the user-ID keeps the case it was made with";
        EXPECT_EQ(found->passwordHash, HASH_A);
        // The keys went in as "vip" and "SYSOP"; they come back in upper case and sorted, not in
        // the order given.
        EXPECT_EQ(found->keys, (std::vector<std::string>{"SYSOP", "VIP"}));
        // create() takes no time, so the store sets this itself. A lastLogon of 0 stands for an
        // account that has not logged on yet.
        EXPECT_GT(found->created, 0);
        EXPECT_EQ(found->lastLogon, 0);
    }
    // A lookup needs the whole user-ID: "Mixed" is only the start of "MixedCase".
    EXPECT_FALSE(store.find("Mixed"));
    // Pasted between quotes, this text would turn the condition into one that is true for any row,
    // and the lookup would return MixedCase.
    EXPECT_FALSE(store.find("x' OR '1'='1")) << "user-IDs are bound, never pasted into SQL";
}

// The repeated attempts carry HASH_B, so an attempt that overwrote the account instead of being
// refused would show up in the hash read at the end.
TEST_F(Store, UserIdTakenInAnyCase) {
    std::string cause;
    ASSERT_TRUE(store.create("Alice", HASH_A, {}, cause)) << cause;
    for (const char* again : {"Alice", "alice", "ALICE"}) {
        EXPECT_FALSE(store.create(again, HASH_B, {}, cause)) << again;
        EXPECT_NE(cause.find("taken"), std::string::npos) << cause;
    }
    EXPECT_EQ(store.find("alice")->passwordHash, HASH_A) << "a refused duplicate changes nothing";
    EXPECT_EQ(store.list().size(), 1u);
}

// Create refuses bad user-IDs, keys and empty hashes.
TEST_F(Store, CreateRefusesBadInput) {
    std::string cause;
    // Each call breaks one rule. "no" has two characters, which is too short. "Carol" is a good
    // user-ID, so the later refusals must come from the 17-character key (14 is the longest) and
    // from the empty hash.
    EXPECT_FALSE(store.create("no", HASH_A, {}, cause));
    EXPECT_FALSE(store.create("has space", HASH_A, {}, cause));
    EXPECT_FALSE(store.create("Carol", HASH_A, {"MUCH-TOO-LONG-KEY"}, cause));
    EXPECT_FALSE(store.create("Carol", "", {}, cause));
    // Nothing may be left behind by a refused call, not even an account without its keys.
    EXPECT_TRUE(store.list().empty());
}

// The changes name the account as DAVE, dave and Dave in turn: the setters have to ignore case
// just as find() does.
TEST_F(Store, PasswordKeysLogonChange) {
    std::string cause;
    ASSERT_TRUE(store.create("Dave", HASH_A, {"A"}, cause)) << cause;
    ASSERT_TRUE(store.setPassword("DAVE", HASH_B, cause)) << cause;
    // In upper case the list is Z, B, Z; sorted and without the duplicate it is stored as B, Z.
    ASSERT_TRUE(store.setKeys("dave", {"z", "b", "Z"}, cause)) << cause;
    ASSERT_TRUE(store.recordLogon("Dave", 1700000000));
    Account dave = *store.find("Dave");
    EXPECT_EQ(dave.passwordHash, HASH_B);
    EXPECT_EQ(dave.keys, (std::vector<std::string>{"B", "Z"}));
    EXPECT_EQ(dave.lastLogon, 1700000000);

    // Changing an account that does not exist is a failure, not a silent success. An SQL UPDATE
    // that matches no row reports no error of its own, so the store has to notice this case.
    EXPECT_FALSE(store.setPassword("Nobody", HASH_B, cause));
    EXPECT_NE(cause.find("Nobody"), std::string::npos);
    EXPECT_FALSE(store.setKeys("Nobody", {}, cause));
    EXPECT_FALSE(store.recordLogon("Nobody", 1));
    // The account exists here, so the refusal is due to the space in the key. The old keys must
    // still be there afterwards.
    EXPECT_FALSE(store.setKeys("Dave", {"bad key"}, cause));
    EXPECT_EQ(store.find("Dave")->keys, (std::vector<std::string>{"B", "Z"}));
    // setKeys replaces the whole list and does not add to it, so an empty list takes every key
    // away.
    ASSERT_TRUE(store.setKeys("Dave", {}, cause));
    EXPECT_TRUE(store.find("Dave")->keys.empty());
}

// List is ordered regardless of case and survives reopening.
TEST_F(Store, ListOrderedAndKept) {
    std::string cause;
    for (const char* id : {"charlie", "Bravo", "alpha"})
        ASSERT_TRUE(store.create(id, HASH_A, {}, cause)) << cause;
    // Closing first makes the second store read the accounts from the file, not from anything the
    // first one still holds.
    store.close();
    AccountStore again;
    ASSERT_TRUE(again.open(path(), cause)) << cause;
    std::vector<std::string> ids;
    for (const Account& account : again.list()) ids.push_back(account.userId);
    // The accounts were made in the order charlie, Bravo, alpha. A plain byte comparison would put
    // Bravo first, because capitals sort before small letters in ASCII.
    EXPECT_EQ(ids, (std::vector<std::string>{"alpha", "Bravo", "charlie"}));
}

// Refuses missing files and other databases.
TEST(StoreOpen, RefusesMissingForeign) {
    accountstest::TempDir dir;
    AccountStore store;
    std::string cause;
    EXPECT_FALSE(store.open(dir.path("missing.db").string(), cause));
    EXPECT_FALSE(std::filesystem::exists(dir.path("missing.db")))
        << "open without create makes no file";

    // The temporary stream closes at the end of the statement, so the text is on disk before
    // open() looks at it. Permission to create does not turn an existing foreign file into an
    // account database.
    std::ofstream(dir.path("text.db")) << "not a database at all, just some text in a file\n";
    EXPECT_FALSE(store.open(dir.path("text.db").string(), cause, true));

    // This one is a sound SQLite file with somebody else's table, so it has to be refused for what
    // it contains, not for its format.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(dir.path("other.db").string().c_str(), &other), SQLITE_OK);
    sqlite3_exec(other, "CREATE TABLE t (x)", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    EXPECT_FALSE(store.open(dir.path("other.db").string(), cause, true));
    EXPECT_NE(cause.find("not an account database"), std::string::npos) << cause;
    EXPECT_FALSE(store.isOpen());
}

// Unique index ignores case in the file itself.
TEST(StoreOpen, IndexIgnoresCase) {
    // Another writer (the sqlite3 shell, an older tool) meets the same rule.
    accountstest::TempDir dir;
    AccountStore store;
    std::string cause;
    ASSERT_TRUE(store.open(dir.path("accounts.db").string(), cause, true)) << cause;
    ASSERT_TRUE(store.create("Eve", HASH_A, {}, cause));
    // Closed before the second connection writes, so that a lock held by this store cannot be the
    // reason the insert fails.
    store.close();
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(dir.path("accounts.db").string().c_str(), &db), SQLITE_OK);
    // The statement goes to SQLite directly and passes none of AccountStore's own checks, so 'EVE'
    // beside 'Eve' has to be refused by the database itself.
    EXPECT_NE(
        sqlite3_exec(
            db, "INSERT INTO accounts (user_id, password_hash, created) VALUES ('EVE', 'x', 1)",
            nullptr, nullptr, nullptr),
        SQLITE_OK);
    sqlite3_close(db);
}

// A key is unique within one account, not across the board: Ann cannot add the same key twice, but
// Bob may hold it as well.
TEST_F(Store, SshKeysOneAccountEach) {
    std::string cause;
    ASSERT_TRUE(store.create("Ann", HASH_A, {}, cause)) << cause;
    ASSERT_TRUE(store.create("Bob", HASH_B, {}, cause)) << cause;
    const server::SshPublicKey first{"ssh-ed25519", "AAAAfirst", "ann@home"};
    const server::SshPublicKey second{"ssh-rsa", "AAAAsecond", ""};
    ASSERT_TRUE(store.addSshKey("ann", first, cause)) << cause;
    ASSERT_TRUE(store.addSshKey("ANN", second, cause)) << cause;
    EXPECT_FALSE(store.addSshKey("Ann", first, cause));
    EXPECT_FALSE(store.addSshKey("Carl", first, cause)) << "no such account";
    ASSERT_TRUE(store.addSshKey("Bob", first, cause)) << "another account may hold it too";

    std::vector<server::AuthorizedKey> ann = store.sshKeys("aNN");
    // Fatal on a wrong size, because the lines below index both entries. The keys are expected in
    // the order they were added.
    ASSERT_EQ(ann.size(), 2u);
    EXPECT_EQ(ann[0].key.blob, "AAAAfirst");
    EXPECT_EQ(ann[0].key.comment, "ann@home");
    EXPECT_EQ(ann[1].key.type, "ssh-rsa");
    EXPECT_GT(ann[0].added, 0);

    // The blob alone picks the key to remove; its type and comment are not asked for. Removing it
    // a second time finds nothing and fails.
    ASSERT_TRUE(store.removeSshKey("ann", "AAAAfirst", cause)) << cause;
    EXPECT_FALSE(store.removeSshKey("ann", "AAAAfirst", cause));
    EXPECT_EQ(store.sshKeys("Ann").size(), 1u);
    EXPECT_EQ(store.sshKeys("Bob").size(), 1u) << "Bob's copy stays";
}

// Database from before ssh gains the key table and keeps its accounts.
TEST(StoreOpen, OldDatabaseGainsKeys) {
    accountstest::TempDir dir;
    const std::string path = dir.path("accounts.db").string();
    sqlite3* old = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &old), SQLITE_OK);
    // Builds the older layout by hand: an accounts table and its index, but no table for SSH keys.
    // Olga's row gives 100 as the creation time and 200 as the last logon, which is checked below.
    ASSERT_EQ(sqlite3_exec(old,
                           "PRAGMA application_id=1364869698;"
                           "CREATE TABLE accounts (user_id TEXT NOT NULL, password_hash TEXT NOT "
                           "NULL, keys TEXT NOT NULL DEFAULT '', created INTEGER NOT NULL,"
                           " last_logon INTEGER NOT NULL DEFAULT 0);"
                           "CREATE UNIQUE INDEX accounts_user_id ON accounts (user_id COLLATE "
                           "NOCASE);"
                           "INSERT INTO accounts VALUES ('Olga', 'old-hash', 'SYSOP', 100, 200);",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(old);

    AccountStore store;
    std::string cause;
    // Opened without the create argument: adding the missing table to an existing database must
    // not depend on it.
    ASSERT_TRUE(store.open(path, cause)) << cause;
    std::optional<Account> olga = store.find("olga");
    ASSERT_TRUE(olga);
    EXPECT_EQ(olga->passwordHash, "old-hash");
    EXPECT_EQ(olga->keys, std::vector<std::string>{"SYSOP"});
    EXPECT_EQ(olga->lastLogon, 200);
    EXPECT_TRUE(store.sshKeys("Olga").empty());
    ASSERT_TRUE(store.addSshKey("Olga", {"ssh-ed25519", "AAAAolga", ""}, cause)) << cause;
    store.close();
    // The second open meets a file that already has the key table. It must accept it and keep the
    // key added before.
    ASSERT_TRUE(store.open(path, cause)) << cause;
    EXPECT_EQ(store.sshKeys("OLGA").size(), 1u);
}

// A disk that refuses to write (read-only, full) is reported as such, not as a damaged file.
TEST(StoreOpen, UnwritableDiskCause) {
    for (const testsupport::DiskRefusal& c : testsupport::DISK_REFUSALS) {
        SCOPED_TRACE(c.what);
        accountstest::TempDir dir;
        // Declared after dir, so it is destroyed before the folder it was set up on. Where it
        // cannot be mounted, the test is skipped, not failed.
        testsupport::SmallFilesystem disk(dir.root(), 1 << 20);
        if (!disk.mounted()) GTEST_SKIP() << disk.whyNot();
        const std::string path = dir.path("accounts.db").string();
        {
            // The inner scope ends this store before the disk is spoiled, so a complete, valid
            // database is what the later open() meets.
            AccountStore made;
            std::string cause;
            ASSERT_TRUE(made.open(path, cause, true)) << cause;
            ASSERT_TRUE(made.create("Alice", HASH_A, {}, cause)) << cause;
        }
        // c.spoil points to a member function of SmallFilesystem. The inner parentheses are needed
        // because a call binds tighter than .* does.
        ASSERT_TRUE((disk.*c.spoil)());
        AccountStore store;
        std::string cause;
        EXPECT_FALSE(store.open(path, cause));
        // The expected text comes from strerror, so it follows the system's own wording for the
        // error and is not spelled out here.
        EXPECT_NE(cause.find(std::strerror(c.systemError)), std::string::npos) << cause;
        EXPECT_EQ(cause.find("not an account database"), std::string::npos) << cause;
    }
}

}  // namespace
