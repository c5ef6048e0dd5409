// The hub host keys a calling board trusts, pinned in a file beside its identity key
// (IDENTITY.known_hubs, one "HOST:PORT SHA256:..." line per hub): the first call to a hub stores
// the fingerprint of the key it shows, every later call must see the same one. A fingerprint
// given on the command line is used instead of the file.
#pragma once

#include <string>

namespace server {

// The pin file of an identity key.
std::string hubPinPath(const std::string& identityPath);

enum class PinVerdict : uint8_t {
    Trusted,  // the hub showed the pinned key (or it is the first call, now pinned)
    Changed,  // the hub showed another key: `why` says which and what to do
    Failed,   // the pin file cannot be read or written: `why`
};

// Checks `fingerprint`, the key hub `hub` ("HOST:PORT") shows, against `pinned` when it is not
// empty, else against the pin file at `pinPath`, pinning it there on the first call. The file is
// made owner-only and locked while it is read and added to, so doors of several nodes calling
// at once pin one line.
PinVerdict checkHubKey(const std::string& pinPath, const std::string& hub,
                       const std::string& fingerprint, const std::string& pinned, std::string& why);

}  // namespace server
