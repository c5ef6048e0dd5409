// libssh's settings for the board's SSH callers: the host key and the algorithms offered, held
// in the libssh "bind" that every SshConnection is made from.
#pragma once

#include <memory>
#include <string>

struct ssh_bind_struct;

namespace server {

class SshHostKey;

// The settings with `hostKey` (copied: it may go afterwards); null with `cause` when libssh
// refuses one.
std::shared_ptr<ssh_bind_struct> makeSshServerSettings(const SshHostKey& hostKey,
                                                       std::string& cause);

}  // namespace server
