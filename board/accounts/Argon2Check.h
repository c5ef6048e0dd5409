// Checks a password against an Argon2id hash of the form libsodium writes
// ("$argon2id$v=19$m=65536,t=2,p=1$SALT$DIGEST") with libargon2, in a work area that the
// calling thread keeps between checks. libsodium maps, fills and unmaps its 64 MiB for every
// check, and checks running at once on several threads then wait for each other in the kernel
// (about 25 checks a second on 15 cores, whatever the threads); kept work areas let the checks
// of many threads run side by side.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace server {

enum class Argon2Check : uint8_t {
    Match,
    NoMatch,
    OtherForm,  // not a hash of that form (or of outsized costs): libsodium decides
};

Argon2Check checkArgon2id(const std::string& hash, std::string_view password);

// Gives the calling thread's work area back to the system, wiped.
void releaseArgon2WorkArea();

}  // namespace server
