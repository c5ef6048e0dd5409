// Wiping with libsodium, whose zeroing the compiler cannot leave out.
#include "board/accounts/SecretWipe.h"

#include <sodium.h>

namespace server {

void wipe(std::string& secret) {
    if (!secret.empty()) sodium_memzero(secret.data(), secret.size());
    secret.clear();
}

}  // namespace server
