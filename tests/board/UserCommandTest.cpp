// `bbshost user add|passwd|keys|list|sshkey` run as separate processes on a board's account
// database; SSH keys are made by OpenSSH's ssh-keygen.
#include <gtest/gtest.h>

#include <fstream>

#include "AccountsTestSupport.h"
#include "board/BoardConfig.h"
#include "board/accounts/AccountStore.h"

namespace fs = std::filesystem;
using accountstest::CommandResult;
using accountstest::runBbshost;

namespace {

// A minimal board for account work: a configuration and an empty account database.
class User : public testing::Test {
protected:
    // Runs before each test. The store is local, so it is gone before a test starts the first
    // bbshost process on the same database.
    void SetUp() override {
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // a command reads it. The game library it names need not exist for account commands.
        std::ofstream(temp.path("bbshost.toml"))
            << server::defaultBoardConfigText("/nowhere/QZMOOT.so");
        server::AccountStore store;
        std::string cause;
        ASSERT_TRUE(store.open(temp.path("accounts.db").string(), cause, true)) << cause;
    }
    std::string dir() const { return temp.root().string(); }
    // Opens the database anew on each call, so a test sees what the separate process left in the
    // file and not a state cached in the test. Unlike SetUp, it does not pass the final true, as
    // the database already exists.
    std::optional<server::Account> account(const std::string& userId) {
        server::AccountStore store;
        std::string cause;
        EXPECT_TRUE(store.open(temp.path("accounts.db").string(), cause)) << cause;
        return store.find(userId);
    }
    // Runs `bbshost user` with the given words, and `input` as its standard input. The words come
    // by value, so the insertion leaves the caller's list as it was, which the table-driven tests
    // rely on when they print it afterwards.
    CommandResult user(std::vector<std::string> words, const std::string& input = "") {
        words.insert(words.begin(), "user");
        return runBbshost(words, input);
    }

    // GoogleTest builds a new fixture for each test, so each has its own folder and accounts do
    // not carry over.
    accountstest::TempDir temp;
};

// User-IDs match regardless of case: the account added as "Zoe" is found as "zoe" and blocks
// "ZOE". Keys are stored in upper case and sorted, so "vip,sysop" reads back as SYSOP, VIP.
TEST_F(User, AddWithKeysAndPassword) {
    CommandResult added =
        user({"add", dir(), "Zoe", "--keys", "vip,sysop", "--password", "zoe-password"});
    ASSERT_EQ(added.status, 0) << added.err;
    std::optional<server::Account> zoe = account("zoe");
    ASSERT_TRUE(zoe);
    EXPECT_EQ(zoe->keys, (std::vector<std::string>{"SYSOP", "VIP"}));
    EXPECT_TRUE(server::verifyPassword(zoe->passwordHash, "zoe-password"));
    CommandResult again = user({"add", dir(), "ZOE", "--password", "other-password"});
    EXPECT_EQ(again.status, 1);
    // The whole message is compared, and it repeats the user-ID as typed, not as stored.
    EXPECT_EQ(again.err, "bbshost user: ZOE: That user-ID is taken.\n");
}

// Add and passwd read the password from a pipe.
TEST_F(User, PasswordFromAPipe) {
    // The line ending is not part of the password: the bare LF here and the CR LF below must both
    // be stripped, or the verifications would fail.
    ASSERT_EQ(user({"add", dir(), "Piper"}, "piped-password\n").status, 0);
    EXPECT_TRUE(server::verifyPassword(account("Piper")->passwordHash, "piped-password"));
    CommandResult changed = user({"passwd", dir(), "piper"}, "newer-password\r\n");
    ASSERT_EQ(changed.status, 0) << changed.err;
    EXPECT_TRUE(server::verifyPassword(account("Piper")->passwordHash, "newer-password"));
    // Checking the old password too shows that passwd replaced the hash instead of accepting both.
    EXPECT_FALSE(server::verifyPassword(account("Piper")->passwordHash, "piped-password"));
    CommandResult weak = user({"passwd", dir(), "Piper"}, "short\n");
    EXPECT_EQ(weak.status, 1);
    EXPECT_TRUE(server::verifyPassword(account("Piper")->passwordHash, "newer-password"))
        << "a refused change keeps the old";
    // An unknown user is a refusal with status 1, as a weak password is, not a usage error.
    EXPECT_EQ(user({"passwd", dir(), "Nobody"}, "whatever-pass\n").status, 1);
}

// A bare list replaces the keys, while words with + or - edit them. Adding a key already held or
// removing one not held succeeds and changes nothing.
TEST_F(User, KeysSetAddedRemoved) {
    ASSERT_EQ(user({"add", dir(), "Kim", "--keys", "a,b", "--password", "kim-password"}).status, 0);
    struct Step {
        std::vector<std::string> words;
        int status;
        std::vector<std::string> keys;
    };
    // The steps build on each other: A, B becomes C, D through the list, then +e and -c make it D,
    // E, which the next four steps must leave alone. Reordering or dropping a step changes what
    // the later ones should expect.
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
        // Read back after refused steps as well, so a command that fails must not have applied
        // part of its words: "x", "+y" leaves neither X nor Y.
        EXPECT_EQ(account("Kim")->keys, step.keys) << step.words[0];
    }
}

// List shows users and keys but no hashes.
TEST_F(User, ListShowsNoHashes) {
    // Added in the opposite order to the one expected, so the listing cannot pass by showing
    // accounts in order of creation.
    ASSERT_EQ(user({"add", dir(), "beta", "--password", "beta-password"}).status, 0);
    ASSERT_EQ(
        user({"add", dir(), "Alpha", "--keys", "sysop", "--password", "alpha-password"}).status, 0);
    CommandResult listed = user({"list", dir()});
    ASSERT_EQ(listed.status, 0) << listed.err;
    size_t alpha = listed.out.find("Alpha");
    size_t beta = listed.out.find("beta");
    ASSERT_NE(alpha, std::string::npos) << listed.out;
    EXPECT_LT(alpha, beta) << "ordered regardless of case";
    EXPECT_NE(listed.out.find("SYSOP"), std::string::npos);
    EXPECT_NE(listed.out.find("never"), std::string::npos) << "no logon yet";
    // Encoded Argon2 hashes start with a tag containing this word, so its absence shows that no
    // hash was printed.
    EXPECT_EQ(listed.out.find("argon2"), std::string::npos) << listed.out;
    EXPECT_NE(listed.out.find("2 accounts"), std::string::npos);
}

// Status 2 with a usage text means the words themselves are malformed; status 1 is kept for
// well-formed commands that are refused. No account is created here, so "kim" need not exist for
// the command to reject the missing key list.
TEST_F(User, BadArgumentsAreUsageErrors) {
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
        // The first case has no words, and words[0] on an empty vector would be undefined
        // behaviour.
        EXPECT_EQ(result.status, 2) << (words.empty() ? "(none)" : words[0]) << " " << result.err;
        EXPECT_NE(result.err.find("usage"), std::string::npos) << result.err;
    }
    // Help that was asked for is a success, both for the whole command and for one subcommand.
    EXPECT_EQ(user({"--help"}).status, 0);
    EXPECT_EQ(user({"keys", "--help"}).status, 0);
}

// Refusals of content leave the database alone.
TEST_F(User, RefusalsChangeNothing) {
    // Each command is well formed, hence status 1 and not 2, but has one unfit part: a space in
    // the user-ID, a space in a key, a short password, and a folder without a board.
    EXPECT_EQ(user({"add", dir(), "x y", "--password", "some-password"}).status, 1);
    EXPECT_EQ(
        user({"add", dir(), "Okay", "--keys", "bad key", "--password", "some-password"}).status, 1);
    EXPECT_EQ(user({"add", dir(), "Okay", "--password", "short"}).status, 1);
    EXPECT_EQ(user({"add", temp.path("elsewhere").string(), "Okay", "--password", "some-password"})
                  .status,
              1);
    // The zero count catches an account that was created before its keys or password were refused.
    CommandResult listed = user({"list", dir()});
    EXPECT_NE(listed.out.find("0 accounts"), std::string::npos) << listed.out;
}

// A key made by ssh-keygen in the test's folder; returns the public key file.
fs::path keygen(const accountstest::TempDir& temp, const std::string& name,
                const std::vector<std::string>& options) {
    const fs::path file = temp.path(name);
    // -N gives the passphrase on the command line, so ssh-keygen does not stop to ask for one. The
    // -C comment, such as "ed@test", is what the listing test looks for later.
    std::vector<std::string> words = {"-q", "-N", "", "-C", name + "@test", "-f", file.string()};
    words.insert(words.end(), options.begin(), options.end());
    CommandResult made = accountstest::runProgram("ssh-keygen", words);
    EXPECT_EQ(made.status, 0) << made.err;
    // ssh-keygen writes the private key to the given name and the public key beside it with .pub
    // added.
    return file.string() + ".pub";
}

// The SHA256 fingerprint as ssh-keygen -l shows it.
std::string fingerprintOf(const fs::path& publicKey) {
    CommandResult listed = accountstest::runProgram("ssh-keygen", {"-lf", publicKey.string()});
    // The fingerprint is the second field. In "256 SHA256:abc ed@test (ED25519)" the first space
    // is at 3, so start is 4; the next space is at 14, giving 10 characters, "SHA256:abc".
    const size_t start = listed.out.find(' ') + 1;
    return listed.out.substr(start, listed.out.find(' ', start) - start);
}

// Ssh keys are added listed and removed.
TEST_F(User, SshKeysAddListRemove) {
    ASSERT_EQ(user({"add", dir(), "Kim", "--password", "kim-password"}).status, 0);
    const fs::path ed25519 = keygen(temp, "ed", {"-t", "ed25519"});
    const fs::path ecdsa = keygen(temp, "ec", {"-t", "ecdsa", "-b", "256"});
    const fs::path rsa = keygen(temp, "rsa", {"-t", "rsa", "-b", "3072"});
    // The key can come in three ways: from a named file here, then from standard input with no
    // file word, then from standard input with "-".
    CommandResult fromFile = user({"sshkey", "add", dir(), "kim", ed25519.string()});
    ASSERT_EQ(fromFile.status, 0) << fromFile.err;
    EXPECT_NE(fromFile.out.find(fingerprintOf(ed25519)), std::string::npos) << fromFile.out;
    ASSERT_EQ(user({"sshkey", "add", dir(), "KIM"}, accountstest::readFile(ecdsa)).status, 0);
    ASSERT_EQ(user({"sshkey", "add", dir(), "Kim", "-"}, accountstest::readFile(rsa)).status, 0);

    CommandResult listed = user({"sshkey", "list", dir(), "kim"});
    ASSERT_EQ(listed.status, 0) << listed.err;
    struct Shown {
        fs::path key;
        const char* kind;
        const char* comment;
    };
    const Shown shown[] = {{ed25519, "ED25519", "ed@test"},
                           {ecdsa, "ECDSA P-256", "ec@test"},
                           {rsa, "RSA 3072 bits", "rsa@test"}};
    for (const Shown& key : shown) {
        // Rows are found by fingerprint, so the test does not depend on their order. The text is
        // cut from there to the end of the line, so kind and comment must follow the fingerprint
        // in the same row and cannot be matched from another key's.
        const size_t at = listed.out.find(fingerprintOf(key.key));
        ASSERT_NE(at, std::string::npos) << key.kind << "\n" << listed.out;
        const std::string line = listed.out.substr(at, listed.out.find('\n', at) - at);
        EXPECT_NE(line.find(key.kind), std::string::npos) << line;
        EXPECT_NE(line.find(key.comment), std::string::npos) << line;
    }
    EXPECT_NE(listed.out.find("3 SSH keys for Kim"), std::string::npos) << listed.out;

    CommandResult removed = user({"sshkey", "remove", dir(), "kim", fingerprintOf(ecdsa)});
    ASSERT_EQ(removed.status, 0) << removed.err;
    // Looks in the database itself rather than at the command's listing, and expects the two
    // remaining keys in the order they were added.
    server::AccountStore store;
    std::string cause;
    ASSERT_TRUE(store.open(temp.path("accounts.db").string(), cause)) << cause;
    std::vector<std::string> left;
    for (const server::AuthorizedKey& held : store.sshKeys("kim")) left.push_back(held.key.type);
    EXPECT_EQ(left, (std::vector<std::string>{"ssh-ed25519", "ssh-rsa"}));
    // Removing the same key again is refused, since no key with that fingerprint is left.
    EXPECT_EQ(user({"sshkey", "remove", dir(), "kim", fingerprintOf(ecdsa)}).status, 1);
}

// Unfit ssh keys are refused and nothing is added.
TEST_F(User, UnfitSshKeysRefused) {
    ASSERT_EQ(user({"add", dir(), "Kim", "--password", "kim-password"}).status, 0);
    const fs::path good = keygen(temp, "good", {"-t", "ed25519"});
    const fs::path shortRsa = keygen(temp, "short", {"-t", "rsa", "-b", "1024"});
    const fs::path ca = keygen(temp, "ca", {"-t", "ed25519"});
    // Signs good.pub with the ca key, which makes ssh-keygen write the certificate good-cert.pub
    // next to it for the cases below.
    CommandResult signedKey = accountstest::runProgram(
        "ssh-keygen", {"-q", "-s", temp.path("ca").string(), "-I", "kim", good.string()});
    ASSERT_EQ(signedKey.status, 0) << signedKey.err;
    const std::string goodLine = accountstest::readFile(good);
    // "ssh-ed25519 " is 12 characters long, so this takes the base64 field between the type and
    // the comment.
    const std::string blob = goodLine.substr(12, goodLine.find(' ', 12) - 12);
    struct Case {
        std::string input;
        const char* why;
    };
    // Each input fails for a different reason. The blob labelled ssh-rsa is intact but names
    // ssh-ed25519 inside, so label and content disagree. In the last case the first line is a fit
    // key and the second has a type but no key, so one bad line must refuse the whole input.
    const Case cases[] = {
        {accountstest::readFile(shortRsa), "2048 bits or more"},
        {accountstest::readFile(temp.path("good-cert.pub")), "not accepted"},
        {accountstest::readFile(temp.path("good")), "private key"},
        {"ssh-ed25519 AAAAnotbase64!!\n", "damaged"},
        {"ssh-rsa " + blob + "\n", "damaged"},
        {"# only a comment\n\n", "No public key"},
        {goodLine + "ssh-ed25519\n", "Line 2"},
    };
    for (const Case& test : cases) {
        CommandResult result = user({"sshkey", "add", dir(), "Kim"}, test.input);
        EXPECT_EQ(result.status, 1) << test.why;
        EXPECT_NE(result.err.find(test.why), std::string::npos) << result.err;
    }
    CommandResult unknown = user({"sshkey", "add", dir(), "Nobody", good.string()});
    EXPECT_EQ(unknown.status, 1);
    EXPECT_EQ(unknown.err, "bbshost user sshkey: No account with the user-ID Nobody.\n");
    // No key may have been stored by the refused inputs, including the fit first line of the last
    // one.
    CommandResult listed = user({"sshkey", "list", dir(), "Kim"});
    EXPECT_NE(listed.out.find("0 SSH keys"), std::string::npos) << listed.out;

    // The key used to build several refused inputs is accepted on its own, so those refusals were
    // about the input's form. Adding it again under "kim" then hits the duplicate check.
    ASSERT_EQ(user({"sshkey", "add", dir(), "Kim", good.string()}).status, 0);
    CommandResult twice = user({"sshkey", "add", dir(), "kim", good.string()});
    EXPECT_EQ(twice.status, 1);
    EXPECT_NE(twice.err.find("has that key already"), std::string::npos) << twice.err;
}

// No account or key file is created here: the wrong number of words, an unknown action or an
// option that does not belong must give status 2 from the words alone.
TEST_F(User, SshKeyUsageErrors) {
    const std::vector<std::vector<std::string>> cases = {
        {"sshkey"},
        {"sshkey", "frob", dir(), "Kim"},
        {"sshkey", "list", dir()},
        {"sshkey", "remove", dir(), "Kim"},
        {"sshkey", "add", dir(), "Kim", "a.pub", "b.pub"},
        {"sshkey", "list", dir(), "Kim", "--password", "x"},
    };
    for (const auto& words : cases) {
        CommandResult result = user(words);
        EXPECT_EQ(result.status, 2) << words.back() << " " << result.err;
        EXPECT_NE(result.err.find("usage"), std::string::npos) << result.err;
    }
    EXPECT_EQ(user({"sshkey", "--help"}).status, 0);
}

}  // namespace
