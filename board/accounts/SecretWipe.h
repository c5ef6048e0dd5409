// Secrets (passwords, a private key's text) are overwritten before their memory is let go, so
// that no copy of them lingers in the heap.
#pragma once

#include <string>

namespace server {

// Overwrites the bytes of `secret` and leaves it empty.
void wipe(std::string& secret);

}  // namespace server
