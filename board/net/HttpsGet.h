// One HTTPS GET made as a careful client makes it, for the tools that fetch question packs: the
// host name resolved, the peer's certificate checked against the system's certificate store (or
// a CA file) and against the host name (sent as SNI too), every step bounded in time and the
// answer bounded in size. Boost.Beast speaks HTTP/1.1 over Boost.Asio's OpenSSL stream; nothing
// of either protocol is written here. One connection per request, closed after it.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

namespace server {

// Where a GET goes: an https address taken apart.
struct HttpsAddress {
    std::string host;          // a name or an address (an IPv6 address without its brackets)
    std::string port = "443";  // as written, or 443
    std::string target = "/";  // the path and query, as written (percent escapes kept)
};

// Parses "https://host[:port][/path][?query]" with libxml2's RFC 3986 parser; a fragment is
// dropped. False with `cause` for another scheme, user information, a blank or control
// character, a missing host or a bad port.
bool parseHttpsAddress(std::string_view url, HttpsAddress& address, std::string& cause);

// "https://host[:port]" and the target, for messages.
std::string httpsAddressText(const HttpsAddress& address);

struct HttpsLimits {
    std::chrono::milliseconds connect{std::chrono::seconds(15)};  // the TCP connection
    std::chrono::milliseconds read{
        std::chrono::seconds(15)};  // the handshake, each write, each read
    std::chrono::milliseconds whole{std::chrono::seconds(60)};  // the request from start to end
    std::size_t maxBody = 1024 * 1024;                          // bytes of the answer's body
};

// Whom the client trusts: the system's certificate store, or only the certificates of a file.
struct HttpsTrust {
    std::string caFile;  // PEM; empty: the system's store
};

struct HttpsAnswer {
    unsigned status = 0;      // the HTTP status, 200 and so on
    std::string contentType;  // the Content-Type field as sent, "" when none
    std::string location;     // the Location field (of a redirection), "" when none
    std::string body;
};

// A limit or a pause as messages give it: "15 s", "1.5 s", "250 ms".
std::string durationText(std::chrono::milliseconds duration);

// GETs the address. True with the answer whatever its status; false with `cause`, a sentence
// for a sysop, when no answer came: the name does not resolve (no network), the connection is
// refused, the certificate does not verify (named with OpenSSL's reason), a limit of time or
// size is passed, or the connection broke.
bool httpsGet(const HttpsAddress& address, const HttpsTrust& trust, const HttpsLimits& limits,
              HttpsAnswer& answer, std::string& cause);

}  // namespace server
