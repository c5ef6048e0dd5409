// SSH public keys as text, read and written by libssh: the authorized-key lines a sysop adds for
// a caller ("ssh-ed25519 AAAA... comment"), the kinds of key the board accepts, fingerprints.
#pragma once

#include <string>
#include <string_view>

struct ssh_key_struct;

namespace server {

inline constexpr int SSH_RSA_MIN_BITS = 2048;
inline constexpr std::size_t SSH_KEY_COMMENT_MAX = 80;

// A caller's public key as the account database keeps it.
struct SshPublicKey {
    std::string type;     // the key's type name, e.g. "ssh-ed25519", "ecdsa-sha2-nistp256"
    std::string blob;     // the key in base64, as libssh writes it
    std::string comment;  // what followed the key on its line, printable ASCII, may be empty
};

// Parses one authorized-key line ("TYPE BASE64 [COMMENT]", leading and trailing blanks
// ignored) with libssh. True for an Ed25519 key, an ECDSA key (P-256, P-384, P-521) or an RSA
// key of SSH_RSA_MIN_BITS or more; false with `why` for anything else (another kind, a
// certificate, a short RSA key, damaged base64, a type name that does not fit the key).
bool parseAuthorizedKey(std::string_view line, SshPublicKey& key, std::string& why);

// The public key of `key` (public or private) in the stored form; false when libssh cannot
// export it.
bool exportPublicKey(ssh_key_struct* key, SshPublicKey& out);

// "SHA256:..." as ssh-keygen -l shows it; empty when the key cannot be read.
std::string keyFingerprint(ssh_key_struct* key);
std::string keyFingerprint(const SshPublicKey& key);

// "ED25519", "ECDSA P-256", "RSA 3072 bits": for listings.
std::string keyKind(const SshPublicKey& key);

}  // namespace server
