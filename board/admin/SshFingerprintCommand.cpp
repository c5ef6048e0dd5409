// `bbshost ssh-fingerprint DIR`: shows the board's SSH host key, its SHA256 fingerprint and the
// public key, so that a sysop can publish them and callers can check the first connection.
#include "board/DataDirectory.h"
#include "board/admin/CommandMessage.h"
#include "board/admin/Commands.h"
#include "board/ssh/SshHostKey.h"

#include <cstdio>
#include <filesystem>
#include <string>

namespace server {

const char* sshFingerprintUsage() {
    return "  bbshost ssh-fingerprint DIR              show the SSH host key's fingerprint\n";
}

int runSshFingerprintCommand(int argc, char** argv) {
    if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
        std::printf("usage:\n%s", sshFingerprintUsage());
        return 0;
    }
    if (argc != 2 || std::string(argv[1]).starts_with("-")) {
        std::fprintf(stderr, "usage:\n%s", sshFingerprintUsage());
        return 2;
    }
    const std::string path = (std::filesystem::path(argv[1]) / SSH_HOST_KEY_FILE).string();
    std::error_code error;
    if (!std::filesystem::exists(path, error)) {
        std::fprintf(stderr,
                     "bbshost ssh-fingerprint: %s: No host key yet (bbshost init makes one, and "
                     "so does bbshost serve with SSH on).\n",
                     path.c_str());
        return 1;
    }
    SshHostKey key;
    std::string cause;
    if (!key.load(path, cause)) {
        tellError("bbshost ssh-fingerprint", cause);
        return 1;
    }
    std::printf("%s (ED25519)\n%s\n", key.fingerprint().c_str(), key.publicKeyText().c_str());
    return 0;
}

}  // namespace server
