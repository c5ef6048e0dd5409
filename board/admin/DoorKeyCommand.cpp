// The calling board's door key, made by libssh and written by the board, so that the private
// file is made owner-only and never replaces an existing one.
#include "board/admin/DoorKeyCommand.h"

#include "board/accounts/SshPublicKeyText.h"
#include "board/admin/CommandArgs.h"

#include <fcntl.h>
#include <libssh/libssh.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace server {
namespace {

constexpr int DONE = 0;
constexpr int FAILED = 1;
constexpr int BAD_ARGUMENTS = 2;
constexpr mode_t PRIVATE_MODE = 0600;
constexpr mode_t PUBLIC_MODE = 0644;

// Lets unique_ptr release a libssh key, so that each return after the key is made frees it.
struct KeyFree {
    void operator()(ssh_key key) const { ssh_key_free(key); }
};

// Writes `text` to a new file `path` with `mode`; false with `why` (an existing file is kept).
bool writeNewFile(const std::string& path, const std::string& text, mode_t mode, std::string& why) {
    // O_EXCL makes the existence check and the creation one step, so a file that appears at the
    // last moment is refused too, with EEXIST as the reason.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0) {
        why = path + ": " + std::strerror(errno);
        return false;
    }
    // The umask narrows the mode given to open, so fchmod sets it exactly: under umask 077 a file
    // asked for as 0644 would otherwise come out as 0600. The chain stops at its first failure,
    // and a short write counts as one.
    const bool written =
        ::fchmod(fd, mode) == 0 &&
        ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) &&
        ::fsync(fd) == 0;
    // Kept now because close and unlink may both change errno.
    const int error = errno;
    ::close(fd);
    if (written) return true;
    ::unlink(path.c_str());
    why = path + ": cannot be written: " + std::strerror(error);
    return false;
}

int fail(const std::string& why) {
    std::fprintf(stderr, "bbshost door-key: %s\n", why.c_str());
    return FAILED;
}

}  // namespace

const char* doorKeyUsage() {
    return "  bbshost door-key KEYFILE [--comment TEXT]\n"
           "                                           make this board's key for a hub\n";
}

int runDoorKeyCommand(int argc, char** argv) {
    CommandArgs args;
    std::string why;
    if (!parseCommandArgs(argc, argv, 1, {"--comment"}, args, why) || args.help ||
        args.positional.size() != 1) {
        if (!why.empty()) std::fprintf(stderr, "bbshost door-key: %s\n", why.c_str());
        std::fprintf(stderr, "usage:\n%s", doorKeyUsage());
        // A plain --help ends with 0. A wrong count of file names leaves `why` empty, so it prints
        // the usage alone and ends with 2.
        return args.help && why.empty() ? DONE : BAD_ARGUMENTS;
    }
    const std::string path = args.positional[0];
    std::string comment = "quizmoot-door";
    if (const auto given = args.options.find("--comment"); given != args.options.end())
        comment = given->second;
    // A line break would split the one-line public key, so control characters are refused, as are
    // bytes above 126; a space passes. An empty comment skips the loop and is accepted.
    for (unsigned char c : comment) {
        if (c < 32 || c > 126 || comment.size() > SSH_KEY_COMMENT_MAX)
            return fail("--comment takes at most 80 printable characters");
    }
    ssh_key made = nullptr;
    if (ssh_pki_generate(SSH_KEYTYPE_ED25519, 0, &made) != SSH_OK) return fail("no key made");
    const std::unique_ptr<ssh_key_struct, KeyFree> key(made);
    char* privateText = nullptr;
    // No passphrase is given, so the exported text is unencrypted and the file's mode is what
    // keeps other accounts from reading it.
    if (ssh_pki_export_privkey_base64(key.get(), nullptr, nullptr, nullptr, &privateText) !=
        SSH_OK) {
        return fail("the key cannot be written out");
    }
    const std::string privateKey = privateText;
    std::memset(privateText, 0, privateKey.size());
    std::free(privateText);
    SshPublicKey publicKey;
    if (!exportPublicKey(key.get(), publicKey)) return fail("the public key cannot be written out");
    const std::string publicLine = publicKey.type + " " + publicKey.blob + " " + comment + "\n";
    // Asked before the private file is written, so that the usual clash leaves nothing to undo;
    // writeNewFile still refuses a .pub that appears later.
    if (::access((path + ".pub").c_str(), F_OK) == 0)
        return fail(path + ".pub exists already; it is kept");
    if (!writeNewFile(path, privateKey, PRIVATE_MODE, why)) return fail(why);
    if (!writeNewFile(path + ".pub", publicLine, PUBLIC_MODE, why)) {
        ::unlink(path.c_str());
        return fail(why);
    }
    std::printf(
        "Made %s (keep it: it is this board's login at hubs) and %s.\n"
        "Key fingerprint %s (ED25519).\n"
        "Send %s to the hub's sysop, with the name your board goes by there; they\n"
        "register it with: bbshost board add DIR NAME --key FILE.pub --nodes N\n",
        path.c_str(), (path + ".pub").c_str(), keyFingerprint(publicKey).c_str(),
        (path + ".pub").c_str());
    return DONE;
}

}  // namespace server
