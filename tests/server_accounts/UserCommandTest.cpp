// `bbshost user add|passwd|keys|list` run as separate processes on a board's account database.
#include <gtest/gtest.h>

#include <fstream>

#include "AccountsTestSupport.h"
#include "platform/server/AccountStore.h"
#include "platform/server/BoardConfig.h"

namespace fs = std::filesystem;
using accountstest::CommandResult;
using accountstest::runBbshost;

namespace {

// A minimal board for account work: a configuration and an empty account database.
class UserCommandTest : public testing::Test {
protected:
    // The store is local and gone when this returns, before a test starts a command on the same
    // file. The module path in the configuration leads nowhere, as the account commands do not
    // need the module.
    void SetUp() override {
        std::ofstream(temp.path("bbshost.toml"))
            << server::defaultBoardConfigText("/nowhere/QZMOOT.so");
        server::AccountStore store;
        std::string cause;
        ASSERT_TRUE(store.open(temp.path("accounts.db").string(), cause, true)) << cause;
    }
    std::string dir() const { return temp.root().string(); }
    // Opens the database anew for each call, so it reads what the last command process left there.
    // It uses EXPECT because ASSERT cannot return from a function that has a value to give back.
    std::optional<server::Account> account(const std::string& userId) {
        server::AccountStore store;
        std::string cause;
        EXPECT_TRUE(store.open(temp.path("accounts.db").string(), cause)) << cause;
        return store.find(userId);
    }
    // Runs one command and gives its status and output. The words are taken by value so that
    // "user" can be put in front, and the input is what the process reads when no password option
    // is given.
    CommandResult user(std::vector<std::string> words, const std::string& input = "") {
        words.insert(words.begin(), "user");
        return runBbshost(words, input);
    }

    accountstest::TempDir temp;
};

TEST_F(UserCommandTest, AddWithKeysAndPasswordOption) {
    CommandResult added =
        user({"add", dir(), "Zoe", "--keys", "vip,sysop", "--password", "zoe-password"});
    ASSERT_EQ(added.status, 0) << added.err;
    std::optional<server::Account> zoe = account("zoe");
    ASSERT_TRUE(zoe);
    // The comma list is split first and then meets the store's own rules: capitals, sorted.
    EXPECT_EQ(zoe->keys, (std::vector<std::string>{"SYSOP", "VIP"}));
    // The database holds a hash, so the password is checked by verifying it, not by comparing
    // text.
    EXPECT_TRUE(server::verifyPassword(zoe->passwordHash, "zoe-password"));
    CommandResult again = user({"add", dir(), "ZOE", "--password", "other-password"});
    // Status 1 means the request was understood but refused; a malformed command line gives 2.
    EXPECT_EQ(again.status, 1);
    EXPECT_NE(again.err.find("taken"), std::string::npos) << again.err;
}

TEST_F(UserCommandTest, AddAndPasswdReadThePasswordFromAPipe) {
    // Without the password option the first line of input is the password, and its line end is not
    // part of it.
    ASSERT_EQ(user({"add", dir(), "Piper"}, "piped-password\n").status, 0);
    EXPECT_TRUE(server::verifyPassword(account("Piper")->passwordHash, "piped-password"));
    // A line ended by CR and LF must lose both; with the CR left in, the check of "newer-password"
    // below would fail. The user-ID is found regardless of case here too.
    CommandResult changed = user({"passwd", dir(), "piper"}, "newer-password\r\n");
    ASSERT_EQ(changed.status, 0) << changed.err;
    EXPECT_TRUE(server::verifyPassword(account("Piper")->passwordHash, "newer-password"));
    EXPECT_FALSE(server::verifyPassword(account("Piper")->passwordHash, "piped-password"));
    CommandResult weak = user({"passwd", dir(), "Piper"}, "short\n");
    EXPECT_EQ(weak.status, 1);
    EXPECT_TRUE(server::verifyPassword(account("Piper")->passwordHash, "newer-password"))
        << "a refused change keeps the old";
    // The password itself is long enough, so it is the unknown user-ID that is refused.
    EXPECT_EQ(user({"passwd", dir(), "Nobody"}, "whatever-pass\n").status, 1);
}

TEST_F(UserCommandTest, KeysAreSetAddedAndRemoved) {
    ASSERT_EQ(user({"add", dir(), "Kim", "--keys", "a,b", "--password", "kim-password"}).status, 0);
    // One command's key words, the exit status it must give and the keys the account must hold
    // afterwards.
    struct Step {
        std::vector<std::string> words;
        int status;
        std::vector<std::string> keys;
    };
    // The steps build on each other, so their order matters. Kim starts with A and B; "c,D"
    // replaces both, then "+e" and "-c" turn C, D into D, E. Adding a key already held or removing
    // one not held succeeds and changes nothing.
    const Step steps[] = {
        {{"c,D"}, 0, {"C", "D"}},
        {{"+e", "-c"}, 0, {"D", "E"}},
        {{"+d"}, 0, {"D", "E"}},
        {{"-nothing"}, 0, {"D", "E"}},
        {{"x", "+y"}, 1, {"D", "E"}},  // a list and edits do not mix
        {{"+WAYTOOLONGKEYNAME"}, 1, {"D", "E"}},
        {{"-d", "-e"}, 0, {}},
    };
    for (const Step& step : steps) {
        std::vector<std::string> words = {"keys", dir(), "kim"};
        words.insert(words.end(), step.words.begin(), step.words.end());
        CommandResult result = user(words);
        EXPECT_EQ(result.status, step.status) << step.words[0] << result.err;
        // Checked after refused steps as well, so a command that fails must not have applied part
        // of its edits.
        EXPECT_EQ(account("Kim")->keys, step.keys) << step.words[0];
    }
}

TEST_F(UserCommandTest, ListShowsUsersAndKeysButNoHashes) {
    // Added in the reverse of the expected order, so a list in order of creation would fail.
    ASSERT_EQ(user({"add", dir(), "beta", "--password", "beta-password"}).status, 0);
    ASSERT_EQ(
        user({"add", dir(), "Alpha", "--keys", "sysop", "--password", "alpha-password"}).status, 0);
    CommandResult listed = user({"list", dir()});
    ASSERT_EQ(listed.status, 0) << listed.err;
    size_t alpha = listed.out.find("Alpha");
    size_t beta = listed.out.find("beta");
    // Asserted before the comparison, since a missing name gives npos and says nothing about
    // order.
    ASSERT_NE(alpha, std::string::npos) << listed.out;
    EXPECT_LT(alpha, beta) << "ordered regardless of case";
    EXPECT_NE(listed.out.find("SYSOP"), std::string::npos);
    EXPECT_NE(listed.out.find("never"), std::string::npos) << "no logon yet";
    // A stored hash names its algorithm at the start, so this word in the output would mean that a
    // hash was printed.
    EXPECT_EQ(listed.out.find("argon2"), std::string::npos) << listed.out;
    EXPECT_NE(listed.out.find("2 accounts"), std::string::npos);
}

TEST_F(UserCommandTest, BadArgumentsAreUsageErrors) {
    // Covers no command, an unknown one, too few and too many words, an option the command does
    // not take, an option without its value and an unknown option.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"remove", dir(), "x"},
        {"add", dir()},
        {"add", dir(), "a", "b"},
        {"list"},
        {"list", dir(), "extra"},
        {"keys", dir(), "kim"},
        {"list", dir(), "--keys", "A"},
        {"add", dir(), "Who", "--password"},
        {"add", dir(), "Who", "--colour", "red"},
    };
    for (const auto& words : cases) {
        CommandResult result = user(words);
        // The first case has no words, so words[0] may not be read for it.
        EXPECT_EQ(result.status, 2) << (words.empty() ? "(none)" : words[0]) << " " << result.err;
        EXPECT_NE(result.err.find("usage"), std::string::npos) << result.err;
    }
    // Help counts as success, even where the command's other arguments are absent.
    EXPECT_EQ(user({"--help"}).status, 0);
    EXPECT_EQ(user({"keys", "--help"}).status, 0);
}

TEST_F(UserCommandTest, RefusalsOfContentLeaveTheDatabaseAlone) {
    EXPECT_EQ(user({"add", dir(), "x y", "--password", "some-password"}).status, 1);
    EXPECT_EQ(
        user({"add", dir(), "Okay", "--keys", "bad key", "--password", "some-password"}).status, 1);
    EXPECT_EQ(user({"add", dir(), "Okay", "--password", "short"}).status, 1);
    // This folder was never made, so there is no account database to add to.
    EXPECT_EQ(user({"add", temp.path("elsewhere").string(), "Okay", "--password", "some-password"})
                  .status,
              1);
    // The list is read from the board after all the refusals, so a row left by one of them would
    // change the count.
    CommandResult listed = user({"list", dir()});
    EXPECT_NE(listed.out.find("0 accounts"), std::string::npos) << listed.out;
}

}  // namespace
