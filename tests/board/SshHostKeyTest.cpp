// The SSH host key file: made private, read back by OpenSSH's own ssh-keygen, never replaced,
// and refused with a clear cause when it is not a private Ed25519 key of the board's own.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "AccountsTestSupport.h"
#include "board/ssh/SshHostKey.h"

namespace fs = std::filesystem;
using accountstest::CommandResult;
using accountstest::runProgram;

namespace {

// The fingerprint field of `ssh-keygen -lf FILE` ("256 SHA256:... comment (ED25519)").
std::string keygenFingerprint(const fs::path& file) {
    // With "256 SHA256:abc test (ED25519)" the first space is at 3, so start is 4; the next space
    // is at 14, and substr(4, 10) gives "SHA256:abc".
    CommandResult listed = runProgram("ssh-keygen", {"-lf", file.string()});
    EXPECT_EQ(listed.status, 0) << listed.err;
    const size_t start = listed.out.find(' ') + 1;
    return listed.out.substr(start, listed.out.find(' ', start) - start);
}

// Returns void because ASSERT_EQ needs that. A failed assertion leaves only this helper, so the
// calling test still runs on.
void makeKeygenKey(const fs::path& file, const std::string& type, const std::string& passphrase) {
    // An empty passphrase after -N makes an unencrypted key, and passing -N at all keeps
    // ssh-keygen from prompting for one.
    CommandResult made = runProgram(
        "ssh-keygen", {"-q", "-t", type, "-N", passphrase, "-C", "test", "-f", file.string()});
    ASSERT_EQ(made.status, 0) << made.err;
}

mode_t modeOf(const fs::path& file) {
    // Zeroed first, so a failed stat yields mode 0 rather than garbage.
    struct stat info {};
    EXPECT_EQ(::stat(file.c_str(), &info), 0);
    // Drops the file type bits but keeps setuid, setgid and sticky, so comparing with 0600 also
    // shows that those three are clear.
    return info.st_mode & 07777;
}

// New key is private and open ssh reads it.
TEST(SshHostKey, NewKeyPrivateReadable) {
    accountstest::TempDir temp;
    const fs::path file = temp.path("ssh_host_ed25519_key");
    const mode_t before = ::umask(0);  // even a permissive umask gives a private file
    server::SshHostKey key;
    std::string cause;
    // The result is kept and asserted later: a failing ASSERT_TRUE here would return before the
    // umask, which is process-wide, was put back.
    const bool created = key.create(file.string(), cause);
    ::umask(before);
    ASSERT_TRUE(created) << cause;
    EXPECT_EQ(modeOf(file), 0600u);
    EXPECT_EQ(key.fingerprint(), keygenFingerprint(file));
    // With -y, ssh-keygen derives the public key from the private file, so the match below ties
    // publicKeyText() to what was really written.
    CommandResult publicHalf = runProgram("ssh-keygen", {"-y", "-f", file.string()});
    ASSERT_EQ(publicHalf.status, 0) << publicHalf.err;
    // The space (before a comment) or newline must follow directly, so a cut-off key text can't
    // pass as a mere prefix.
    EXPECT_TRUE(publicHalf.out.starts_with(key.publicKeyText() + " ") ||
                publicHalf.out.starts_with(key.publicKeyText() + "\n"))
        << publicHalf.out << " against " << key.publicKeyText();
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(temp.root()))
        left.push_back(entry.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"ssh_host_ed25519_key"}) << "no temporary file left";
}

TEST(SshHostKey, NeverReplaced) {
    accountstest::TempDir temp;
    const fs::path file = temp.path("key");
    bool created = false;
    std::string cause;
    server::SshHostKey first;
    ASSERT_TRUE(first.loadOrCreate(file.string(), created, cause)) << cause;
    EXPECT_TRUE(created);
    const std::string bytes = accountstest::readFile(file);

    server::SshHostKey again;
    // A fresh object holds no key yet, so the refusal has to come from the file already on disk.
    EXPECT_FALSE(again.create(file.string(), cause));
    EXPECT_NE(cause.find("never replaced"), std::string::npos) << cause;
    EXPECT_EQ(accountstest::readFile(file), bytes);

    server::SshHostKey loaded;
    ASSERT_TRUE(loaded.loadOrCreate(file.string(), created, cause)) << cause;
    // The variable still holds true from the first call, so this also shows that loadOrCreate sets
    // it to false when it loads.
    EXPECT_FALSE(created);
    EXPECT_EQ(loaded.fingerprint(), first.fingerprint());
    EXPECT_EQ(accountstest::readFile(file), bytes);
}

// Key of open ssh is taken when private.
TEST(SshHostKey, OpenSshKeyTaken) {
    accountstest::TempDir temp;
    const fs::path file = temp.path("key");
    makeKeygenKey(file, "ed25519", "");
    server::SshHostKey key;
    std::string cause;
    ASSERT_TRUE(key.load(file.string(), cause)) << cause;
    EXPECT_EQ(key.fingerprint(), keygenFingerprint(file));
}

TEST(SshHostKey, UnfitFilesRefused) {
    // Each make prepares the file at the given path, and cause is a fragment that the reported
    // error must contain.
    struct Case {
        const char* name;
        void (*make)(const fs::path& file);
        const char* cause;
    };
    const Case cases[] = {
        {"readable by others",
         [](const fs::path& file) {
             makeKeygenKey(file, "ed25519", "");
             // Adds to the existing bits, turning 0600 into 0644; the key itself stays valid, so
             // only the mode can be at fault.
             fs::permissions(file, fs::perms::group_read | fs::perms::others_read,
                             fs::perm_options::add);
         },
         "chmod 600"},
        {"an RSA key", [](const fs::path& file) { makeKeygenKey(file, "rsa", ""); },
         "not an Ed25519 key"},
        {"a key with a passphrase",
         [](const fs::path& file) { makeKeygenKey(file, "ed25519", "a passphrase"); },
         "without a passphrase"},
        {"not a key",
         [](const fs::path& file) {
             std::ofstream(file) << "hello\n";
             // Replaces the mode with exactly 0600, so that the content and not the permissions
             // causes the refusal.
             fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
         },
         "not an SSH private key"},
        {"a link to a key",
         [](const fs::path& file) {
             // The link's target is a sound private key, which leaves the link itself as the only
             // reason to refuse.
             makeKeygenKey(file.string() + ".real", "ed25519", "");
             fs::create_symlink(file.string() + ".real", file);
         },
         "symbolic links"},
        {"missing", [](const fs::path&) {}, "No such file"},
    };
    for (const Case& test : cases) {
        // A new directory per case lets all of them use the name "key" without meeting an earlier
        // file.
        accountstest::TempDir temp;
        const fs::path file = temp.path("key");
        test.make(file);
        server::SshHostKey key;
        std::string cause;
        EXPECT_FALSE(key.load(file.string(), cause)) << test.name;
        EXPECT_NE(cause.find(test.cause), std::string::npos) << test.name << ": " << cause;
        EXPECT_FALSE(key.loaded()) << test.name;
    }
}

}  // namespace
