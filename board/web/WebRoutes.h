// What the web listener answers, apart from any socket: the fixed routes (the two pages, their
// scripts and styles, the board's JSON, the terminal's WebSocket at /ws), the checks of
// framing, host name, method, path and origin, and the headers that every answer carries. A
// request in, an answer out.
#pragma once

#include <boost/beast/http.hpp>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace server {

class WebAssets;

using WebRequest = boost::beast::http::request<boost::beast::http::empty_body>;
using WebResponse = boost::beast::http::response<boost::beast::http::string_body>;

struct WebSite {
    const WebAssets* assets = nullptr;
    std::function<std::string()> boardJson;   // the body of /api/board, as of now
    std::vector<std::string> allowedOrigins;  // origins besides the board's own (webAllowedOrigins)
    std::vector<std::string> hostNames;  // names answered for besides localhost and the address
                                         // reached (webHostNames, the allowed origins' hosts)
};

struct WebDecision {
    bool openTerminal = false;  // a WebSocket upgrade at /ws from an allowed origin: accept it
    WebResponse response;       // otherwise the answer to send
};

// Decides a request that was read whole on a connection to the numeric address
// `reachedAddress`. Only a request without a transfer coding but chunked, for a known host
// name (hostKnown), GET and HEAD, only the fixed paths (a query string is ignored); the path
// is never looked up in the file system.
WebDecision routeWebRequest(const WebRequest& request, const WebSite& site,
                            const std::string& reachedAddress);

// True when the Host header `host` names the board: "localhost", one of the site's host
// names, or the numeric address the connection reached (`reachedAddress`), with or without a
// port; letter case does not matter. Anything else, a name that only points at the board
// included, is unknown.
bool hostKnown(std::string_view host, const WebSite& site, const std::string& reachedAddress);

// The name in an authority ("NAME", "NAME:PORT", "[V6]", "[V6]:PORT"), IPv6 without its
// brackets; empty when `authority` is none of these.
std::string_view authorityName(std::string_view authority);

// An answer with a short plain-text body, the common headers and "Connection: close": for
// refusals, also of requests that could not be read at all (`version` 11 then).
WebResponse webRefusal(boost::beast::http::status status, std::string_view text,
                       unsigned version = 11);

// True when a page at `origin` may open the terminal: the board's own page (the origin's host
// and port are the request's Host, with http or https) or an origin listed in `allowed`.
// Letter case of scheme and host does not matter; a missing or "null" origin is refused.
bool originAllowed(std::string_view origin, std::string_view host,
                   const std::vector<std::string>& allowed);

// The caller's address: the connection's peer, or, when the peer is `trustedProxy`, the last
// address of the request's X-Forwarded-For (the one the proxy added). Empty when the proxy
// sent no numeric address there.
std::string webClientAddress(const std::string& peer, const WebRequest& request,
                             const std::string& trustedProxy);

}  // namespace server
