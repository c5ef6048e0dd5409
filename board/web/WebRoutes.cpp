// The web routes: a table of fixed paths and what each serves, the refusals with their status
// and a line of text, and the headers of every answer (content security policy, no sniffing,
// caching by kind: the versioned scripts for a year, the pages and the board's JSON not at all).
// A request is answered only for the board's own host names, so that a page on a name that
// merely points at the board (DNS rebinding) cannot read from it or open its terminal.
#include "board/web/WebRoutes.h"

#include "board/BoardConfig.h"
#include "board/web/WebAssets.h"

#include <boost/asio/ip/address.hpp>
#include <boost/beast/websocket/rfc6455.hpp>

#include <strings.h>

#include <algorithm>
#include <iterator>
#include <optional>

namespace server {
namespace {

namespace http = boost::beast::http;

// The pages load only the board's own scripts and styles and talk only to the board (the
// WebSocket and /api/board); no inline script runs. Inline styles are allowed because xterm.js
// writes the terminal's colours and layout into style elements of its own.
constexpr const char* CONTENT_SECURITY_POLICY =
    "default-src 'none'; script-src 'self'; style-src 'self' 'unsafe-inline'; "
    "connect-src 'self'; img-src 'self'; base-uri 'none'; form-action 'none'; "
    "frame-ancestors 'none'";
constexpr const char* CACHE_VERSIONED = "public, max-age=31536000, immutable";
constexpr const char* CACHE_PAGE = "no-cache";
constexpr const char* CACHE_NONE = "no-store";
constexpr const char* TEXT_TYPE = "text/plain; charset=utf-8";
constexpr const char* JSON_TYPE = "application/json; charset=utf-8";

bool equalFolded(std::string_view a, std::string_view b) {
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

std::string_view trimmed(std::string_view text) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    const size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

void setCommonHeaders(WebResponse& response) {
    response.set(http::field::server, "bbshost");
    response.set("Content-Security-Policy", CONTENT_SECURITY_POLICY);
    response.set("X-Content-Type-Options", "nosniff");
    response.set("Referrer-Policy", "no-referrer");
}

WebResponse answer(const WebRequest& request, std::string body, std::string_view type,
                   const char* cache) {
    WebResponse response(http::status::ok, request.version());
    setCommonHeaders(response);
    response.set(http::field::content_type, type);
    response.set(http::field::cache_control, cache);
    response.body() = std::move(body);
    response.keep_alive(request.keep_alive());
    response.prepare_payload();
    return response;
}

WebDecision refuse(const WebRequest& request, http::status status, std::string_view text) {
    WebDecision decision{false, webRefusal(status, text, request.version())};
    return decision;
}

std::string_view pathOf(std::string_view target) {
    return target.substr(0, target.find('?'));
}

WebDecision openTerminal(const WebRequest& request, const WebSite& site) {
    if (!boost::beast::websocket::is_upgrade(request)) {
        WebDecision decision = refuse(request, http::status::upgrade_required,
                                      "This is the board's terminal line: open / in a browser.");
        decision.response.set(http::field::upgrade, "websocket");
        return decision;
    }
    if (!originAllowed(request[http::field::origin], request[http::field::host],
                       site.allowedOrigins))
        return refuse(request, http::status::forbidden,
                      "Only the board's own page may open its terminal.");
    return WebDecision{true, {}};
}

}  // namespace

WebResponse webRefusal(http::status status, std::string_view text, unsigned version) {
    WebResponse response(status, version);
    setCommonHeaders(response);
    response.set(http::field::content_type, TEXT_TYPE);
    response.set(http::field::cache_control, CACHE_NONE);
    response.body() = std::to_string(static_cast<unsigned>(status)) + " " +
                      std::string(http::obsolete_reason(status)) + ": " + std::string(text) + "\n";
    response.keep_alive(false);
    response.prepare_payload();
    return response;
}

namespace {

// True without a Transfer-Encoding or with one that says "chunked" alone, which the parser has
// undone. Any other coding would frame the body in a way the board does not read.
bool transferCodingKnown(const WebRequest& request) {
    const auto [first, last] = request.equal_range(http::field::transfer_encoding);
    return first == last ||
           (std::next(first) == last && equalFolded(trimmed(first->value()), "chunked"));
}

// A numeric address, an IPv4 one also when written as IPv6 ("::ffff:127.0.0.1"); none for a
// name.
std::optional<boost::asio::ip::address> plainAddress(std::string_view text) {
    boost::system::error_code ec;
    const boost::asio::ip::address address = boost::asio::ip::make_address(text, ec);
    if (ec) return std::nullopt;
    if (address.is_v6() && address.to_v6().is_v4_mapped())
        return boost::asio::ip::make_address_v4(boost::asio::ip::v4_mapped, address.to_v6());
    return address;
}

WebDecision decide(const WebRequest& request, const WebSite& site,
                   const std::string& reachedAddress) {
    if (!transferCodingKnown(request))
        return refuse(request, http::status::not_implemented,
                      "The board takes no transfer coding but chunked.");
    if (!hostKnown(request[http::field::host], site, reachedAddress))
        return refuse(request, http::status::misdirected_request,
                      "The board does not answer for this host name.");
    if (request.method() != http::verb::get && request.method() != http::verb::head) {
        WebDecision decision = refuse(request, http::status::method_not_allowed,
                                      "The board answers GET and HEAD only.");
        decision.response.set(http::field::allow, "GET, HEAD");
        return decision;
    }
    const std::string_view path = pathOf(request.target());
    if (path == "/ws") return openTerminal(request, site);
    if (path == "/api/board")
        return WebDecision{false, answer(request, site.boardJson(), JSON_TYPE, CACHE_NONE)};
    if (const WebAsset* asset = site.assets->find(path)) {
        return WebDecision{false, answer(request, asset->body, asset->contentType,
                                         asset->versioned ? CACHE_VERSIONED : CACHE_PAGE)};
    }
    return refuse(request, http::status::not_found, "No such page on this board.");
}

}  // namespace

WebDecision routeWebRequest(const WebRequest& request, const WebSite& site,
                            const std::string& reachedAddress) {
    WebDecision decision = decide(request, site, reachedAddress);
    if (request.method() == http::verb::head) {
        // The answer to HEAD is the answer to GET without its body, its length still told.
        const size_t length = decision.response.body().size();
        decision.response.body().clear();
        decision.response.content_length(length);
    }
    return decision;
}

bool hostKnown(std::string_view host, const WebSite& site, const std::string& reachedAddress) {
    const std::string_view name = authorityName(host);
    if (name.empty()) return false;
    if (equalFolded(name, "localhost")) return true;
    for (const std::string& known : site.hostNames) {
        if (equalFolded(name, known)) return true;
    }
    const auto named = plainAddress(name);
    return named && named == plainAddress(reachedAddress);
}

std::string_view authorityName(std::string_view authority) {
    std::string_view name = authority;
    std::string_view port;
    if (authority.starts_with('[')) {
        const size_t close = authority.find(']');
        if (close == std::string_view::npos) return {};
        name = authority.substr(1, close - 1);
        port = authority.substr(close + 1);
        if (!port.empty() && !port.starts_with(':')) return {};
    } else if (const size_t colon = authority.find(':'); colon != std::string_view::npos) {
        name = authority.substr(0, colon);
        port = authority.substr(colon);
    }
    if (!port.empty()) {
        port.remove_prefix(1);
        if (port.empty() || port.size() > 5 ||
            port.find_first_not_of("0123456789") != std::string_view::npos)
            return {};
    }
    return name;
}

bool originAllowed(std::string_view origin, std::string_view host,
                   const std::vector<std::string>& allowed) {
    if (origin.empty() || origin == "null") return false;
    for (const std::string& listed : allowed) {
        if (equalFolded(origin, listed)) return true;
    }
    if (host.empty()) return false;
    for (std::string_view scheme : {"http://", "https://"}) {
        if (origin.size() > scheme.size() && equalFolded(origin.substr(0, scheme.size()), scheme))
            return equalFolded(origin.substr(scheme.size()), host);
    }
    return false;
}

std::string webClientAddress(const std::string& peer, const WebRequest& request,
                             const std::string& trustedProxy) {
    if (trustedProxy.empty() || peer != trustedProxy) return peer;
    const std::string_view forwarded = request["X-Forwarded-For"];
    const size_t comma = forwarded.rfind(',');
    const std::string last(
        trimmed(comma == std::string_view::npos ? forwarded : forwarded.substr(comma + 1)));
    return numericAddress(last) ? last : std::string();
}

}  // namespace server
