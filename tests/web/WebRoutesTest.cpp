// The web routes without sockets: each request of a table gets its status, type and caching;
// only the fixed paths are served, never a file named by the URL; only for the board's own
// host names and without a transfer coding it does not read; the terminal opens only from an
// allowed origin; the caller's address is taken from a proxy's header only when configured.
#include <gtest/gtest.h>

#include "board/web/WebAssets.h"
#include "board/web/WebRoutes.h"
#include "tests/web/WebFolder.h"

#include <vector>

namespace {

namespace http = boost::beast::http;
using server::WebRequest;

// Builds the request that most tests start from. An empty origin sends no Origin field at all, and
// upgrade adds the fields of a WebSocket handshake.
WebRequest request(http::verb verb, std::string target, std::string origin = "",
                   bool upgrade = false) {
    // Beast writes the HTTP version as major times ten plus minor, so 11 is HTTP/1.1.
    WebRequest r(verb, target, 11);
    // This Host passes the host check, so a test of something else is not answered 421 first. It
    // is also the name that the origin cases are matched against.
    r.set(http::field::host, "localhost:8023");
    if (!origin.empty()) r.set(http::field::origin, origin);
    if (upgrade) {
        r.set(http::field::connection, "Upgrade");
        r.set(http::field::upgrade, "websocket");
        r.set(http::field::sec_websocket_key, "dGhlIHNhbXBsZSBub25jZQ==");
        r.set(http::field::sec_websocket_version, "13");
    }
    return r;
}

class Routes : public testing::Test {
protected:
    // Runs before each test on a fresh fixture, so a test may change the site without touching the
    // next one. A failed ASSERT here also keeps the test body from running.
    void SetUp() override {
        std::string cause;
        ASSERT_TRUE(assets.load(folder.path(), cause)) << cause;
        // The site holds only a pointer, so the assets have to live as long as it is used; both
        // are members of the fixture.
        site.assets = &assets;
        site.boardJson = [] { return std::string("{\"board\":\"Test\"}"); };
        // The allowed origin and the listed host name differ on purpose: a mix-up of the two lists
        // would then show, as in the host case that sends quiz.example.org and expects a refusal.
        site.allowedOrigins = {"https://quiz.example.org"};
        site.hostNames = {"board.example.net"};
    }
    // Routes as if the connection had reached 127.0.0.1. Tests in which the reached address
    // matters call routeWebRequest themselves.
    server::WebDecision decide(const WebRequest& r) {
        return server::routeWebRequest(r, site, "127.0.0.1");
    }

    webtest::WebFolder folder;
    server::WebAssets assets;
    server::WebSite site;
};

TEST_F(Routes, EachPathItsAnswer) {
    // The path is asked for, not written out, because its version part comes from the loader. Were
    // it empty, the rows built on it would request something else, hence the ASSERT.
    const std::string script = assets.versionedPath("xterm.js");
    ASSERT_FALSE(script.empty());
    // A query does not change the route, but a trailing slash, an absolute URL or a path that
    // continues past a known asset matches nothing and gets 404. /ws without an upgrade is a known
    // path, so it gets 426. Methods other than GET are refused with 405 even on paths that exist.
    const struct {
        http::verb verb;
        std::string target;
        unsigned status;
        const char* type;   // Content-Type begins with this
        const char* cache;  // Cache-Control
    } cases[] = {
        {http::verb::get, "/", 200, "text/html", "no-cache"},
        {http::verb::get, "/board", 200, "text/html", "no-cache"},
        {http::verb::get, "/board?from=news", 200, "text/html", "no-cache"},
        {http::verb::get, "/api/board", 200, "application/json", "no-store"},
        {http::verb::get, script, 200, "text/javascript", "public, max-age=31536000, immutable"},
        {http::verb::get, assets.versionedPath("page.css"), 200, "text/css",
         "public, max-age=31536000, immutable"},
        {http::verb::get, "/static/0000000000000000/xterm.js", 404, "text/plain", "no-store"},
        {http::verb::get, "/xterm.js", 404, "text/plain", "no-store"},
        {http::verb::get, "/index.html", 404, "text/plain", "no-store"},
        {http::verb::get, script + "/../../../bbshost.toml", 404, "text/plain", "no-store"},
        {http::verb::get, "/../bbshost.toml", 404, "text/plain", "no-store"},
        {http::verb::get, "/static/%2e%2e/%2e%2e/accounts.db", 404, "text/plain", "no-store"},
        {http::verb::get, "/board/", 404, "text/plain", "no-store"},
        {http::verb::get, "http://localhost:8023/", 404, "text/plain", "no-store"},
        {http::verb::get, "/ws", 426, "text/plain", "no-store"},
        {http::verb::post, "/", 405, "text/plain", "no-store"},
        {http::verb::put, "/board", 405, "text/plain", "no-store"},
        {http::verb::delete_, "/api/board", 405, "text/plain", "no-store"},
        {http::verb::options, "/", 405, "text/plain", "no-store"},
        {http::verb::connect, "localhost:8023", 405, "text/plain", "no-store"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(http::to_string(c.verb)) + " " + c.target);
        const server::WebDecision d = decide(request(c.verb, c.target));
        EXPECT_FALSE(d.openTerminal);
        EXPECT_EQ(d.response.result_int(), c.status);
        // Only the beginning is compared, so a charset may follow the type.
        EXPECT_TRUE(d.response[http::field::content_type].starts_with(c.type))
            << d.response[http::field::content_type];
        EXPECT_EQ(d.response[http::field::cache_control], c.cache);
        EXPECT_EQ(d.response["X-Content-Type-Options"], "nosniff");
        EXPECT_NE(d.response["Content-Security-Policy"].find("default-src 'none'"),
                  std::string::npos);
        EXPECT_EQ(d.response.has_content_length(), true);
        // HTTP requires a 405 answer to name the methods that are allowed.
        if (c.status == 405) {
            EXPECT_EQ(d.response[http::field::allow], "GET, HEAD");
        }
        // Each refusal in the table, from 404 to 426, also ends the connection, so no further
        // request is read from it.
        if (c.status >= 400) {
            EXPECT_FALSE(d.response.keep_alive());
        }
    }
}

// Served bodies are the loaded files and the board's JSON.
TEST_F(Routes, BodiesAreFilesAndJson) {
    EXPECT_EQ(decide(request(http::verb::get, assets.versionedPath("board.js"))).response.body(),
              folder.contentOf("board.js"));
    EXPECT_EQ(decide(request(http::verb::get, "/api/board")).response.body(),
              "{\"board\":\"Test\"}");
    const std::string page = decide(request(http::verb::get, "/")).response.body();
    // The page has to name the script by its versioned path. That path is served as immutable for
    // a year, so a browser would keep using an old copy if the URL stayed the same after a change.
    EXPECT_NE(page.find("src=\"" + assets.versionedPath("terminal.js") + "\""), std::string::npos)
        << page;
    EXPECT_EQ(page.find("{{"), std::string::npos) << "every placeholder is filled: " << page;
}

TEST_F(Routes, HeadIsGetWithoutBody) {
    const server::WebDecision get = decide(request(http::verb::get, "/"));
    const server::WebDecision head = decide(request(http::verb::head, "/"));
    EXPECT_EQ(head.response.result_int(), 200u);
    EXPECT_TRUE(head.response.body().empty());
    // The length must be that of the body GET would send, not of the empty one here: if GET gives
    // 500 bytes, HEAD says 500. Setting the length after the body is cleared would give 0.
    EXPECT_EQ(head.response[http::field::content_length],
              std::to_string(get.response.body().size()));
}

// The terminal opens only from an allowed origin.
TEST_F(Routes, AllowedOriginOnly) {
    // The first three match the request's own Host, localhost:8023, under http or https and in any
    // letter case; the fourth comes from the site's list. The comparison covers the whole origin
    // as written: a missing port, a longer name or an added :443 is enough to refuse it.
    const struct {
        const char* origin;
        bool opens;
    } cases[] = {
        {"http://localhost:8023", true},
        {"https://localhost:8023", true},
        {"HTTP://LocalHost:8023", true},
        {"https://quiz.example.org", true},
        {"http://localhost:8024", false},
        {"http://localhost", false},
        {"http://evil.example", false},
        {"https://quiz.example.org.evil", false},
        {"null", false},
        {"", false},
        {"localhost:8023", false},
        {"ws://localhost:8023", false},
        {"http://localhost:8023.evil", false},
        {"https://quiz.example.org:443", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.origin);
        const server::WebDecision d = decide(request(http::verb::get, "/ws", c.origin, true));
        EXPECT_EQ(d.openTerminal, c.opens);
        // The response is checked only on refusal; when the terminal opens, the decision itself is
        // the answer.
        if (!c.opens) {
            EXPECT_EQ(d.response.result_int(), 403u);
        }
    }
}

// Only a Host the board knows is answered: localhost, a listed name, or the address the
// connection reached, with or without a port.
TEST_F(Routes, KnownHostsOnly) {
    const struct {
        const char* host;  // "" sends none
        const char* reached;
        bool answered;
    } cases[] = {
        {"localhost:8023", "127.0.0.1", true},
        {"LocalHost", "127.0.0.1", true},
        {"127.0.0.1:8023", "127.0.0.1", true},
        {"127.0.0.1", "127.0.0.1", true},
        {"board.example.net:8023", "192.0.2.10", true},
        {"BOARD.example.NET", "192.0.2.10", true},
        {"192.0.2.10:8023", "192.0.2.10", true},
        {"192.0.2.10:8023", "::ffff:192.0.2.10", true},
        {"[::1]:8023", "::1", true},
        {"[::1]", "::1", true},
        {"127.0.0.2:8023", "127.0.0.1", false},
        {"[::1]:8023", "127.0.0.1", false},
        {"192.0.2.11:8023", "192.0.2.10", false},
        {"evil.example:8023", "127.0.0.1", false},
        {"evil.example", "127.0.0.1", false},
        {"localhost.evil.example", "127.0.0.1", false},
        {"board.example.net.evil.example", "127.0.0.1", false},
        {"quiz.example.org", "127.0.0.1", false},  // an allowed origin, but not listed here
        {"", "127.0.0.1", false},
        {"localhost:", "127.0.0.1", false},
        {"localhost:80a", "127.0.0.1", false},
        {"localhost:8023:1", "127.0.0.1", false},
        {"localhost:123456", "127.0.0.1", false},
        {"[::1", "::1", false},
        {"[::1]x", "::1", false},
        {":8023", "127.0.0.1", false},
        {"user@localhost", "127.0.0.1", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.host) + " at " + c.reached);
        WebRequest r = request(http::verb::get, "/api/board");
        if (*c.host) {
            r.set(http::field::host, c.host);
        } else {
            // The helper has already set a Host, so sending none means taking it out again.
            r.erase(http::field::host);
        }
        // The check is tried alone and then through the router, which shows that the router really
        // applies it.
        EXPECT_EQ(server::hostKnown(r[http::field::host], site, c.reached), c.answered);
        const server::WebDecision d = server::routeWebRequest(r, site, c.reached);
        EXPECT_EQ(d.response.result_int(), c.answered ? 200u : 421u);
        // Compares two truths, so it fails both when a known host gets no JSON and when a refused
        // one does.
        EXPECT_EQ(d.response.body() == "{\"board\":\"Test\"}", c.answered);
    }
    // A page on a name that points at the board cannot open its terminal, though its Origin
    // matches its Host.
    WebRequest upgrade = request(http::verb::get, "/ws", "http://evil.example:8023", true);
    // Origin and Host now agree, which alone would pass the origin rule. The 421 expected below,
    // instead of 403 or an open terminal, shows that the host is checked first.
    upgrade.set(http::field::host, "evil.example:8023");
    const server::WebDecision d = server::routeWebRequest(upgrade, site, "127.0.0.1");
    EXPECT_FALSE(d.openTerminal);
    EXPECT_EQ(d.response.result_int(), 421u);
}

// A request is served without a transfer coding or with chunked alone (the parser undoes
// that); any other is refused, so no body is ever framed in a way the board does not read.
TEST_F(Routes, OnlyChunkedTransferCoding) {
    // One field with a list and several fields in a row mean the same in HTTP, so both forms are
    // tried. An empty field is not the same as none: it is present and names no chunked, so it
    // gets 501.
    const struct {
        std::vector<const char*> fields;  // Transfer-Encoding fields, in order
        unsigned status;
    } cases[] = {
        {{}, 200},
        {{"chunked"}, 200},
        {{"Chunked"}, 200},
        {{"gzip"}, 501},
        {{"identity"}, 501},
        {{"gzip, chunked"}, 501},
        {{"chunked, chunked"}, 501},
        {{"chunked", "gzip"}, 501},
        {{"gzip", "chunked"}, 501},
        {{""}, 501},
        {{"chunked;x=1"}, 501},
    };
    for (const auto& c : cases) {
        WebRequest r = request(http::verb::get, "/api/board");
        std::string shown;
        for (const char* field : c.fields) {
            // Here insert adds another field of the same name, where set would replace the one
            // before: "chunked" then "gzip" would shrink to "gzip" alone.
            r.insert(http::field::transfer_encoding, field);
            // Brackets keep the cases apart in a failure message: [gzip, chunked] is one field,
            // [gzip][chunked] is two, and [] is an empty one.
            shown += std::string("[") + field + "]";
        }
        SCOPED_TRACE(shown);
        const server::WebDecision d = decide(r);
        EXPECT_EQ(d.response.result_int(), c.status);
        // With a coding that is not undone, the end of the body is unknown, and bytes left over
        // could be taken for the next request; so the connection has to close.
        if (c.status != 200) {
            EXPECT_FALSE(d.response.keep_alive());
        }
    }
}

// The address comes from the forwarded header only when the peer is the named proxy.
TEST(ClientAddress, ForwardedIfProxy) {
    const struct {
        const char* peer;
        const char* proxy;
        const char* forwarded;  // null: no header
        const char* address;
    } cases[] = {
        {"192.0.2.7", "", "203.0.113.9", "192.0.2.7"},
        {"192.0.2.7", "127.0.0.1", "203.0.113.9", "192.0.2.7"},
        {"127.0.0.1", "127.0.0.1", "203.0.113.9", "203.0.113.9"},
        {"127.0.0.1", "127.0.0.1", "10.1.1.1, 203.0.113.9", "203.0.113.9"},
        {"127.0.0.1", "127.0.0.1", "203.0.113.9 ,  2001:db8::5 ", "2001:db8::5"},
        {"127.0.0.1", "127.0.0.1", "203.0.113.9, unknown", ""},
        {"127.0.0.1", "127.0.0.1", "", ""},
        {"127.0.0.1", "127.0.0.1", nullptr, ""},
    };
    for (const auto& c : cases) {
        WebRequest r(http::verb::get, "/ws", 11);
        // Null leaves the header out, while an empty string sends it without a value; these are
        // separate cases.
        if (c.forwarded) r.set("X-Forwarded-For", c.forwarded);
        EXPECT_EQ(server::webClientAddress(c.peer, r, c.proxy), c.address)
            << c.peer << " via " << c.proxy << ": " << (c.forwarded ? c.forwarded : "(none)");
    }
}

}  // namespace
