// Key exchange runs on the event loop, so only the elliptic-curve methods are offered (the large
// Diffie-Hellman groups would cost the loop milliseconds per connection); the host key is
// Ed25519; callers' keys are Ed25519, ECDSA or RSA of 2048 bits or more with SHA-2 signatures.
// No system-wide libssh configuration is read: the board's settings are its own.
#include "board/ssh/SshServerSettings.h"

#include "board/accounts/SshPublicKeyText.h"
#include "board/ssh/SshHostKey.h"

#include <libssh/libssh.h>
#include <libssh/server.h>

namespace server {
namespace {

constexpr const char* KEY_EXCHANGES =
    "curve25519-sha256,curve25519-sha256@libssh.org,ecdh-sha2-nistp256,ecdh-sha2-nistp384,"
    "ecdh-sha2-nistp521";
constexpr const char* HOST_KEY_ALGORITHMS = "ssh-ed25519";
constexpr const char* CALLER_KEY_ALGORITHMS =
    "ssh-ed25519,ecdsa-sha2-nistp256,ecdsa-sha2-nistp384,ecdsa-sha2-nistp521,rsa-sha2-512,"
    "rsa-sha2-256";
constexpr const char* SOFTWARE = "bbshost";

struct BindFree {
    void operator()(ssh_bind bind) const { ssh_bind_free(bind); }
};

// Sets libssh's server options; false with `cause` for the first it refuses.
bool configure(ssh_bind bind, const SshHostKey& hostKey, std::string& cause) {
    const bool noConfigFiles = false;
    const int quiet = SSH_LOG_NOLOG;
    const int rsaMinimum = SSH_RSA_MIN_BITS;
    struct Option {
        ssh_bind_options_e option;
        const void* value;
        const char* name;
    };
    const Option options[] = {
        {SSH_BIND_OPTIONS_PROCESS_CONFIG, &noConfigFiles, "configuration files"},
        {SSH_BIND_OPTIONS_LOG_VERBOSITY, &quiet, "log level"},
        {SSH_BIND_OPTIONS_KEY_EXCHANGE, KEY_EXCHANGES, "key exchange methods"},
        {SSH_BIND_OPTIONS_HOSTKEY_ALGORITHMS, HOST_KEY_ALGORITHMS, "host key algorithms"},
        {SSH_BIND_OPTIONS_PUBKEY_ACCEPTED_KEY_TYPES, CALLER_KEY_ALGORITHMS, "caller key types"},
        {SSH_BIND_OPTIONS_RSA_MIN_SIZE, &rsaMinimum, "RSA key size"},
        {SSH_BIND_OPTIONS_BANNER, SOFTWARE, "version banner"},
    };
    for (const Option& entry : options) {
        if (ssh_bind_options_set(bind, entry.option, entry.value) != SSH_OK) {
            cause = std::string("libssh refuses the ") + entry.name + ": " + ssh_get_error(bind);
            return false;
        }
    }
    ssh_key key = ssh_key_dup(hostKey.key());  // the bind owns and frees it
    if (key == nullptr || ssh_bind_options_set(bind, SSH_BIND_OPTIONS_IMPORT_KEY, key) != SSH_OK) {
        cause = "libssh refuses the host key";
        return false;
    }
    return true;
}

}  // namespace

std::shared_ptr<ssh_bind_struct> makeSshServerSettings(const SshHostKey& hostKey,
                                                       std::string& cause) {
    std::shared_ptr<ssh_bind_struct> bind(ssh_bind_new(), BindFree());
    if (!bind || !hostKey.loaded()) {
        cause = "SSH cannot be set up";
        return nullptr;
    }
    if (!configure(bind.get(), hostKey, cause)) return nullptr;
    return bind;
}

}  // namespace server
