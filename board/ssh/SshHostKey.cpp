// The host key file: OpenSSH's private key format, written by libssh. A new key is written to a
// temporary file of mode 0600, synced, and then linked to its name, which fails when the name
// exists, so no key is ever replaced, no half-written key is ever found under the name, and a
// power loss after it was made keeps it.
#include "board/ssh/SshHostKey.h"

#include "board/accounts/SecretWipe.h"
#include "board/accounts/SshPublicKeyText.h"
#include "platform/keyed/DurableFile.h"

#include <fcntl.h>
#include <libssh/libssh.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace server {
namespace {

// Loading and creating both end the same way: the candidate key is held locally, every check or
// write is finished, and only then does it take the place of key_, so a failed call leaves the key
// already held untouched. The text of the private key passes through a std::string that is wiped
// on success and on failure. loadOrCreate chooses between the two by what stands at the path, and
// looks again when creating fails.
constexpr size_t MAX_KEY_FILE = 64 * 1024;

std::string systemError(const std::string& path) {
    // Reads errno, so it must run before another call can change it.
    return path + ": " + std::strerror(errno);
}

std::string octalMode(mode_t mode) {
    char text[8];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
    return text;
}

// Reads the whole file of an open descriptor; false with `cause`.
bool readAll(int fd, const std::string& path, std::string& text, std::string& cause) {
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            cause = systemError(path);
            return false;
        }
        if (got == 0) return true;
        text.append(buffer, static_cast<size_t>(got));
        // Checked after the append, so exactly 65536 bytes still pass and the text never outgrows
        // the limit by more than one buffer of 4096.
        if (text.size() > MAX_KEY_FILE) {
            cause = path + ": too large for a host key";
            return false;
        }
    }
}

}  // namespace

SshHostKey::~SshHostKey() {
    ssh_key_free(key_);
}

SshHostKey::SshHostKey(SshHostKey&& other) noexcept : key_(other.key_) {
    // Left null so that the key is freed once, by its new holder.
    other.key_ = nullptr;
}

SshHostKey& SshHostKey::operator=(SshHostKey&& other) noexcept {
    if (this != &other) {
        ssh_key_free(key_);
        key_ = other.key_;
        other.key_ = nullptr;
    }
    return *this;
}

bool SshHostKey::load(const std::string& path, std::string& cause) {
    // O_NOFOLLOW makes a symbolic link at the path fail here instead of being read through.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        cause = systemError(path);
        return false;
    }
    struct stat info {};
    // Asks the descriptor, not the path, so the checks and the read concern the same file even if
    // the name is changed meanwhile.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        cause = path + ": not a regular file";
        return false;
    }
    // Any group or other bit refuses the file: 0640 & 077 leaves 040, while 0600 and 0400 leave 0.
    if ((info.st_mode & 077) != 0) {
        ::close(fd);
        cause = path + ": the host key is readable by others (mode " + octalMode(info.st_mode) +
                "); make it private with: chmod 600 " + path;
        return false;
    }
    std::string text;
    const bool read = readAll(fd, path, text, cause);
    ::close(fd);
    if (!read) {
        // A read that failed midway may already have collected part of the key.
        wipe(text);
        return false;
    }
    ssh_key key = nullptr;
    // With neither a passphrase nor a callback to ask for one, an encrypted key fails to import.
    const int imported =
        ssh_pki_import_privkey_base64(text.c_str(), nullptr, nullptr, nullptr, &key);
    wipe(text);
    if (imported != SSH_OK || key == nullptr) {
        cause = path + ": not an SSH private key without a passphrase";
        return false;
    }
    if (ssh_key_type(key) != SSH_KEYTYPE_ED25519) {
        ssh_key_free(key);
        cause = path + ": not an Ed25519 key";
        return false;
    }
    ssh_key_free(key_);
    key_ = key;
    return true;
}

bool SshHostKey::create(const std::string& path, std::string& cause) {
    ssh_key key = nullptr;
    if (ssh_pki_generate(SSH_KEYTYPE_ED25519, 0, &key) != SSH_OK || key == nullptr) {
        cause = "No Ed25519 key could be made";
        return false;
    }
    char* exported = nullptr;
    if (ssh_pki_export_privkey_base64(key, nullptr, nullptr, nullptr, &exported) != SSH_OK) {
        ssh_key_free(key);
        cause = "The new host key could not be written out";
        return false;
    }
    std::string text = exported;
    // libssh's buffer is zeroed before it is freed; the copy in text supplies its length.
    sodium_memzero(exported, text.size());
    ssh_string_free_char(exported);

    const bool written = keyed::writeFileDurably(path, text, keyed::ExistingFile::Keep, cause);
    wipe(text);
    if (!written) {
        // Compares the whole message, so it depends on the exact wording writeFileDurably uses for
        // an existing file.
        if (cause == path + ": exists already") cause += "; it is never replaced";
        ssh_key_free(key);
        return false;
    }
    ssh_key_free(key_);
    key_ = key;
    return true;
}

bool SshHostKey::loadOrCreate(const std::string& path, bool& created, std::string& cause) {
    created = false;
    struct stat info {};
    // lstat sees a dangling symbolic link as existing, so it goes to load, which refuses it, and
    // not to create.
    if (::lstat(path.c_str(), &info) == 0) return load(path, cause);
    // Only a missing file leads to a new key; another error, such as a denied directory, is
    // reported.
    if (errno != ENOENT) {
        cause = systemError(path);
        return false;
    }
    if (create(path, cause)) {
        created = true;
        return true;
    }
    // Another process may have made it meanwhile: its key is the board's key.
    struct stat again {};
    if (::lstat(path.c_str(), &again) == 0) return load(path, cause);
    // Nothing stands at the path, so the cause set by create is kept.
    return false;
}

std::string SshHostKey::fingerprint() const {
    return keyFingerprint(key_);
}

std::string SshHostKey::publicKeyText() const {
    SshPublicKey publicKey;
    if (!exportPublicKey(key_, publicKey)) return "";
    return publicKey.type + " " + publicKey.blob;
}

}  // namespace server
