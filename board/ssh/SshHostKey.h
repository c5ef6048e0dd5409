// The board's SSH host key: one Ed25519 key in the data directory, made once (by `bbshost init`,
// or by `serve` when a board has none), readable by its owner only and never overwritten, so
// that a caller's known_hosts entry stays valid across restarts.
#pragma once

#include <string>

struct ssh_key_struct;

namespace server {

// An Ed25519 private key held by libssh; freed with the holder.
class SshHostKey {
public:
    SshHostKey() = default;
    ~SshHostKey();
    SshHostKey(SshHostKey&& other) noexcept;
    SshHostKey& operator=(SshHostKey&& other) noexcept;
    SshHostKey(const SshHostKey&) = delete;
    SshHostKey& operator=(const SshHostKey&) = delete;

    // Reads the key file at `path`. False with `cause` when it is missing, readable by group or
    // others, not a regular file, or not an unencrypted Ed25519 private key.
    bool load(const std::string& path, std::string& cause);
    // Makes a new key and writes it to `path` with mode 0600. Never replaces a file: when
    // `path` exists this fails with `cause` (and the file stays as it was).
    bool create(const std::string& path, std::string& cause);
    // load() when the file exists, else create(); `created` tells which happened.
    bool loadOrCreate(const std::string& path, bool& created, std::string& cause);

    bool loaded() const { return key_ != nullptr; }
    ssh_key_struct* key() const { return key_; }

    // "SHA256:..." as `ssh-keygen -l` and the ssh client show it; empty when no key is held.
    std::string fingerprint() const;
    // The public half as one known_hosts/authorized_keys word pair: "ssh-ed25519 AAAA...".
    std::string publicKeyText() const;

private:
    ssh_key_struct* key_ = nullptr;
};

}  // namespace server
