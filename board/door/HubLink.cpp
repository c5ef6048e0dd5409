// The hub link on libssh's client side, in blocking mode for the set-up and the writes (which
// wait for the hub's window as a socket write waits for room), read without waiting in the
// relay.
#include "board/door/HubLink.h"

#include "board/accounts/LinkedBoards.h"
#include "board/accounts/SshPublicKeyText.h"
#include "board/door/HubHostPin.h"

#include <libssh/libssh.h>

#include <charconv>
#include <memory>

namespace server {
namespace {

// Sets up a board's SSH session to its hub and then carries raw bytes over one channel of it.
// HubLink::open goes step by step: read the identity key, connect, check the host key, log in,
// open the channel and ask for the subsystem. A step that fails returns null through failWith with
// its kind of failure, and the holders free what was made so far. On success the HubLink owns
// session and channel, and its read and write serve the relay until the destructor frees both.
constexpr long SETUP_TIMEOUT_SECONDS = 15;
constexpr size_t MAX_TOLD = 200;
constexpr std::string_view DISCONNECT_PREFIX = "Received SSH_MSG_DISCONNECT: ";

// Says goodbye before freeing. It serves both the holder in open, while the set-up can still fail,
// and the destructor of a finished link.
struct SessionFree {
    void operator()(ssh_session session) const {
        ssh_disconnect(session);
        ssh_free(session);
    }
};
struct KeyFree {
    void operator()(ssh_key key) const { ssh_key_free(key); }
};
using SessionHolder = std::unique_ptr<ssh_session_struct, SessionFree>;
using KeyHolder = std::unique_ptr<ssh_key_struct, KeyFree>;

// Copies the text out of the session, so the message outlives the session that a failing open
// frees on return.
std::string errorOf(ssh_session session) {
    const char* text = ssh_get_error(session);
    return text && *text ? text : "the connection failed";
}

// The hub's words in a disconnect ("Received SSH_MSG_DISCONNECT: 11:All lines are busy ..."),
// as printable ASCII; empty when the error is no disconnect.
std::string disconnectText(const std::string& error) {
    if (!error.starts_with(DISCONNECT_PREFIX)) return "";
    // The search starts after the prefix, which has a colon of its own. From "11:All lines are
    // busy" it finds the colon after 11, and the text kept is "All lines are busy".
    const size_t colon = error.find(':', DISCONNECT_PREFIX.size());
    if (colon == std::string::npos) return "";
    std::string text;
    for (char c : error.substr(colon + 1)) {
        // These words come from the other side, so control bytes and bytes from 127 up are dropped
        // and at most MAX_TOLD characters are kept.
        if (c >= 32 && c < 127 && text.size() < MAX_TOLD) text += c;
    }
    return text;
}

// Fills both results and returns null, so each failing step in open is a single return statement.
std::unique_ptr<HubLink> failWith(HubFailure kind, std::string text, HubFailure& failure,
                                  std::string& why) {
    failure = kind;
    why = std::move(text);
    return nullptr;
}

// ssh_options_set takes untyped pointers, so each variable must have the very type libssh reads
// for its option: int for the configuration switch, unsigned int for the port, long for the
// timeout. The first option refused ends the chain with false.
bool setOptions(ssh_session session, const HubSetup& setup) {
    const std::string user = std::string(DOOR_LINK_USER_PREFIX) + setup.boardName;
    const unsigned int port = static_cast<unsigned int>(setup.port);
    const long timeout = SETUP_TIMEOUT_SECONDS;
    const int no = 0;
    // Nothing of the user's ssh configuration or agent takes part: the link is the board's.
    return ssh_options_set(session, SSH_OPTIONS_PROCESS_CONFIG, &no) == SSH_OK &&
           ssh_options_set(session, SSH_OPTIONS_HOST, setup.host.c_str()) == SSH_OK &&
           ssh_options_set(session, SSH_OPTIONS_PORT, &port) == SSH_OK &&
           ssh_options_set(session, SSH_OPTIONS_USER, user.c_str()) == SSH_OK &&
           ssh_options_set(session, SSH_OPTIONS_TIMEOUT, &timeout) == SSH_OK;
}

// This is also the name the hub is pinned under, so a changed format would miss the stored pins
// and accept the next key shown as a first one. Host "::1" with port 2222 gives "[::1]:2222"; the
// brackets keep the port apart from the address.
std::string hubName(const HubSetup& setup) {
    const bool v6 = setup.host.find(':') != std::string::npos;
    return (v6 ? "[" + setup.host + "]" : setup.host) + ":" + std::to_string(setup.port);
}

}  // namespace

bool parseHubAddress(const std::string& text, HubSetup& setup, std::string& why) {
    std::string host = text;
    std::string port;
    // For "[::1]:2222" the bracket closes at index 4: the host is the 3 characters from index 1,
    // and the port starts at index 6, past the colon.
    if (text.starts_with("[")) {
        const size_t close = text.find(']');
        if (close == std::string::npos || (close + 1 < text.size() && text[close + 1] != ':')) {
            why = "--hub " + text + ": an IPv6 address goes in brackets, [ADDR]:PORT";
            return false;
        }
        host = text.substr(1, close - 1);
        if (close + 1 < text.size()) port = text.substr(close + 2);
    } else if (const size_t colon = text.find(':'); colon != std::string::npos) {
        // The split is at the first colon, so an IPv6 address without brackets such as "fe80::1"
        // leaves ":1" as its port and is refused below.
        host = text.substr(0, colon);
        port = text.substr(colon + 1);
    }
    int number = HUB_DEFAULT_PORT;
    // An empty port, as in "hub" or "hub:", keeps the default. Otherwise all of it must be digits
    // within range: "22x" stops short of the end and is refused, as are 0 and 65536.
    if (!port.empty()) {
        const auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), number);
        if (error != std::errc() || end != port.data() + port.size() || number < 1 ||
            number > 65535) {
            why = "--hub " + text + ": the port must be a number from 1 to 65535";
            return false;
        }
    }
    if (host.empty() || host.find_first_of(" \t\r\n") != std::string::npos) {
        why = "--hub " + text + ": no host";
        return false;
    }
    // Written only after every check, so a refused address leaves the set-up as it was.
    setup.host = host;
    setup.port = number;
    return true;
}

std::unique_ptr<HubLink> HubLink::open(const HubSetup& setup, HubFailure& failure, std::string& why,
                                       std::string& told) {
    // No passphrase is passed, nor a callback to ask for one, since nobody is there to type it.
    ssh_key identity = nullptr;
    if (ssh_pki_import_privkey_file(setup.identityPath.c_str(), nullptr, nullptr, nullptr,
                                    &identity) != SSH_OK) {
        return failWith(HubFailure::BadIdentity,
                        setup.identityPath +
                            ": no private key that can be read (make one with "
                            "bbshost door-key)",
                        failure, why);
    }
    const KeyHolder key(identity);
    SessionHolder session(ssh_new());
    const std::string hub = hubName(setup);
    if (!session || !setOptions(session.get(), setup)) {
        return failWith(HubFailure::Unreachable, "cannot set up an SSH session", failure, why);
    }
    if (ssh_connect(session.get()) != SSH_OK) {
        const std::string error = errorOf(session.get());
        told = disconnectText(error);
        // A hub that has said its version and then hangs up has turned the call away before
        // any login (all its lines busy, too many calls from this address, closing down).
        if (told.empty() && ssh_get_serverbanner(session.get()) == nullptr) {
            return failWith(HubFailure::Unreachable,
                            "the hub " + hub + " cannot be reached: " + error, failure, why);
        }
        return failWith(HubFailure::Refused,
                        "the hub " + hub + " turned the call away before the login" +
                            (told.empty() ? " (its log says why): " + error : ": " + told),
                        failure, why);
    }
    ssh_key shown = nullptr;
    if (ssh_get_server_publickey(session.get(), &shown) != SSH_OK) {
        return failWith(HubFailure::Unreachable, "the hub " + hub + " showed no host key", failure,
                        why);
    }
    const std::string fingerprint = keyFingerprint(shown);
    // The fingerprint is a copy, so the key can go at once, before any of the returns below.
    ssh_key_free(shown);
    std::string pinWhy;
    // This must come before the login: the board does not offer its identity to a hub whose key
    // differs from the pin.
    switch (checkHubKey(hubPinPath(setup.identityPath), hub, fingerprint, setup.pinnedFingerprint,
                        pinWhy)) {
    case PinVerdict::Trusted:
        break;
    case PinVerdict::Changed:
        return failWith(HubFailure::KeyChanged, pinWhy, failure, why);
    case PinVerdict::Failed:
        return failWith(HubFailure::PinFile, pinWhy, failure, why);
    }
    // The null user name makes libssh use the one set in setOptions, the prefix followed by the
    // board's name.
    if (ssh_userauth_publickey(session.get(), nullptr, key.get()) != SSH_AUTH_SUCCESS) {
        const std::string error = errorOf(session.get());
        told = disconnectText(error);
        return failWith(HubFailure::Refused,
                        "the hub " + hub + " refused the key " + setup.identityPath +
                            " for the board " + setup.boardName +
                            (told.empty() ? "" : " (" + told + ")") +
                            ": is its public half registered there under this name? (send " +
                            setup.identityPath + ".pub to the hub's sysop)",
                        failure, why);
    }
    ssh_channel channel = ssh_channel_new(session.get());
    if (channel == nullptr || ssh_channel_open_session(channel) != SSH_OK ||
        ssh_channel_request_subsystem(channel, DOOR_LINK_SUBSYSTEM) != SSH_OK) {
        // Read before the channel is freed, while the session still holds the error of the step
        // that failed.
        const std::string error = errorOf(session.get());
        told = disconnectText(error);
        if (channel != nullptr) ssh_channel_free(channel);
        return failWith(HubFailure::Refused, "the hub " + hub + " refused the door: " + error,
                        failure, why);
    }
    // From here the link owns the session, so the holder must let go of it or it would be freed
    // twice.
    return std::unique_ptr<HubLink>(new HubLink(session.release(), channel));
}

// The channel belongs to the session and so goes first; freeing the session before it would leave
// channel_ dangling.
HubLink::~HubLink() {
    ssh_channel_close(channel_);
    ssh_channel_free(channel_);
    SessionFree()(session_);
}

int HubLink::pollFd() const {
    return ssh_get_fd(session_);
}

// libssh may already have taken bytes off the socket into the channel's buffer, where waiting on
// pollFd would not show them. The poll is also nonzero at end of file and on an error, so the
// caller goes on to read, which tells these apart.
bool HubLink::holdsInput() {
    return ssh_channel_poll(channel_, 0) != 0;
}

// Appends at most one buffer of the channel's standard output to `bytes`, so more may be waiting
// after Bytes is returned.
DoorBoardLink::Read HubLink::read(std::string& bytes, std::string& why) {
    char buffer[8192];
    const int got = ssh_channel_read_nonblocking(channel_, buffer, sizeof buffer, 0);
    if (got > 0) {
        bytes.append(buffer, static_cast<size_t>(got));
        return Read::Bytes;
    }
    // A count of 0 can mean nothing yet or the end of the channel, so the end is asked for before
    // Nothing is returned.
    if (got == SSH_EOF || (got == 0 && ssh_channel_is_eof(channel_))) return Read::Closed;
    if (got == 0) return Read::Nothing;
    why = errorOf(session_);
    return Read::Failed;
}

// Goes on until libssh has taken every byte, as one call may take only part. After false, some of
// the bytes may already have been sent.
bool HubLink::write(std::string_view bytes) {
    while (!bytes.empty()) {
        const int written =
            ssh_channel_write(channel_, bytes.data(), static_cast<uint32_t>(bytes.size()));
        if (written <= 0) return false;
        bytes.remove_prefix(static_cast<size_t>(written));
    }
    return true;
}

}  // namespace server
