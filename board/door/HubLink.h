// A door's link to a hub over SSH, with libssh's client side: the hub's host key checked
// against the pin beside the calling board's identity key, the board logged in with that key
// as "door:NAME", and one session channel with the door subsystem, which then carries the same
// door frames as the door socket.
#pragma once

#include "board/door/DoorBoardLink.h"

#include <memory>
#include <string>

struct ssh_session_struct;
struct ssh_channel_struct;

namespace server {

inline constexpr int HUB_DEFAULT_PORT = 2222;  // the board's SSH port as `bbshost init` makes it

struct HubSetup {
    std::string host;               // a name or a numeric address
    int port = HUB_DEFAULT_PORT;    // 1..65535
    std::string identityPath;       // the calling board's private key
    std::string boardName;          // the name the board is registered under at the hub
    std::string pinnedFingerprint;  // --hub-fingerprint; empty: the pin file decides
};

// Reads "HOST", "HOST:PORT" or "[IPV6]:PORT". False with `why` when it is none of these.
bool parseHubAddress(const std::string& text, HubSetup& setup, std::string& why);

enum class HubFailure : uint8_t {
    Unreachable,  // no connection, or the SSH handshake failed
    BadIdentity,  // the identity key cannot be read
    KeyChanged,   // the hub's host key is not the pinned one
    PinFile,      // the pin file cannot be read or written
    Refused,      // the hub refused the key or the door, or turned the call away: see `told`
};

class HubLink : public DoorBoardLink {
public:
    // Connects, checks the host key, logs in and opens the door channel. Null on failure, with
    // `failure`, `why` for the calling board's log, and `told`: the hub's own words to the
    // caller, when it turned the call away with some ("All lines are busy ..."), else empty.
    static std::unique_ptr<HubLink> open(const HubSetup& setup, HubFailure& failure,
                                         std::string& why, std::string& told);
    ~HubLink() override;
    HubLink(const HubLink&) = delete;
    HubLink& operator=(const HubLink&) = delete;

    int pollFd() const override;
    bool holdsInput() override;
    Read read(std::string& bytes, std::string& why) override;
    bool write(std::string_view bytes) override;

private:
    HubLink(ssh_session_struct* session, ssh_channel_struct* channel)
        : session_(session), channel_(channel) {}

    ssh_session_struct* session_;
    ssh_channel_struct* channel_;
};

}  // namespace server
