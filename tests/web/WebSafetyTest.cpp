// The web port of the real bbshost under bad input: each kind gets its refusal (an HTTP status,
// a WebSocket close code, a closed connection) while a telnet caller logged on beside it is
// served all along; only the board's own host names are answered; and web callers count
// against the same channels and per-address caps as telnet callers.
#include <gtest/gtest.h>

#include "tests/board/BoardProcess.h"
#include "tests/board/TelnetTestClient.h"
#include "tests/web/WebTestClient.h"

#include <boost/asio/ip/tcp.hpp>

#include <vector>

namespace {

using namespace std::chrono_literals;
using servertest::BoardProcess;
using servertest::TelnetTestClient;
using webtest::WebSocketClient;

constexpr const char* BOARD_PROMPT = "Your choice: ";

class Safety : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(board.ok()) << board.log(); }

    void startBoard() {
        ASSERT_TRUE(board.start()) << board.log();
        ASSERT_NE(board.webPort(), 0) << board.log();
        origin = "http://127.0.0.1:" + std::to_string(board.webPort());
    }

    // The sysop on telnet at the board menu.
    std::unique_ptr<TelnetTestClient> telnetSysop() {
        auto client = std::make_unique<TelnetTestClient>(board.port());
        EXPECT_TRUE(client->waitFor("User-ID (or NEW): ")) << client->pendingText();
        client->sendLine("Sysop");
        EXPECT_TRUE(client->waitFor("Password: "));
        client->sendLine(servertest::SYSOP_PASSWORD);
        EXPECT_TRUE(client->waitFor(BOARD_PROMPT)) << client->pendingText();
        return client;
    }

    // The telnet caller still gets answers.
    void expectTelnetServed(TelnetTestClient& client, const std::string& after) {
        client.sendLine("?");
        EXPECT_TRUE(client.waitFor(BOARD_PROMPT, 5s))
            << "telnet caller not served after " << after << ": " << client.pendingText();
    }

    std::string get(const std::string& requestText) {
        return webtest::httpExchange(board.webPort(), requestText, 5s);
    }

    BoardProcess board;
    std::string origin;
};

std::string statusLine(const std::string& answer) {
    return answer.substr(0, answer.find("\r\n"));
}

// Requests that are not for the fixed routes are refused.
TEST_F(Safety, BadRequestsRefused) {
    startBoard();
    auto telnet = telnetSysop();
    const std::string host = "Host: 127.0.0.1\r\n";
    const struct {
        const char* what;
        std::string request;
        const char* status;
        const char* header;  // a header the answer must carry ("" none)
    } cases[] = {
        {"an oversized header",
         "GET / HTTP/1.1\r\n" + host + "X-Filler: " + std::string(9000, 'a') + "\r\n\r\n",
         "HTTP/1.1 431 Request Header Fields Too Large", ""},
        {"many header fields",
         "GET / HTTP/1.1\r\n" + host +
             [] {
                 std::string fields;
                 for (int i = 0; i < 400; ++i)
                     fields += "X-Field-" + std::to_string(i) + ": 1234567\r\n";
                 return fields;
             }() +
             "\r\n",
         "HTTP/1.1 431 Request Header Fields Too Large", ""},
        {"an unknown method", "BREW / HTTP/1.1\r\n" + host + "\r\n",
         "HTTP/1.1 405 Method Not Allowed", "Allow: GET, HEAD"},
        {"a POST with a body",
         "POST /api/board HTTP/1.1\r\n" + host + "Content-Length: 5\r\n\r\nhello",
         "HTTP/1.1 413 Payload Too Large", ""},
        {"a method that is no token", "G(ET / HTTP/1.1\r\n" + host + "\r\n",
         "HTTP/1.1 400 Bad Request", ""},
        {"a path up out of the web folder",
         "GET /static/../bbshost.toml HTTP/1.1\r\n" + host + "\r\n", "HTTP/1.1 404 Not Found", ""},
        {"an encoded path up", "GET /%2e%2e/%2e%2e/accounts.db HTTP/1.1\r\n" + host + "\r\n",
         "HTTP/1.1 404 Not Found", ""},
        {"the terminal from another origin",
         "GET /ws HTTP/1.1\r\n" + host +
             "Origin: http://evil.example\r\nConnection: Upgrade\r\nUpgrade: websocket\r\n"
             "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n",
         "HTTP/1.1 403 Forbidden", ""},
        {"the terminal without an upgrade", "GET /ws HTTP/1.1\r\n" + host + "\r\n",
         "HTTP/1.1 426 Upgrade Required", "Upgrade: websocket"},
        {"an unknown transfer coding",
         "GET /api/board HTTP/1.1\r\n" + host + "Transfer-Encoding: gzip\r\n\r\n",
         "HTTP/1.1 501 Not Implemented", ""},
        {"chunked after another coding",
         "GET /api/board HTTP/1.1\r\n" + host + "Transfer-Encoding: gzip, chunked\r\n\r\n0\r\n\r\n",
         "HTTP/1.1 501 Not Implemented", ""},
        {"a host name the board does not know",
         "GET /api/board HTTP/1.1\r\nHost: evil.example\r\n\r\n",
         "HTTP/1.1 421 Misdirected Request", ""},
        {"no host name", "GET /api/board HTTP/1.1\r\n\r\n", "HTTP/1.1 421 Misdirected Request", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string answer = get(c.request);
        EXPECT_EQ(statusLine(answer), c.status) << answer;
        EXPECT_NE(answer.find("X-Content-Type-Options: nosniff"), std::string::npos);
        if (*c.header) {
            EXPECT_NE(answer.find(c.header), std::string::npos) << answer;
        }
        EXPECT_EQ(answer.find("boardName"), std::string::npos) << "no file is served";
        expectTelnetServed(*telnet, c.what);
    }
}

// The routes answer with their headers and caching.
TEST_F(Safety, RoutesCarryHeaders) {
    startBoard();
    const std::string page = get("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
    EXPECT_EQ(statusLine(page), "HTTP/1.1 200 OK");
    EXPECT_NE(page.find("Cache-Control: no-cache"), std::string::npos) << page;
    EXPECT_NE(page.find("Content-Security-Policy: default-src 'none'; script-src 'self'"),
              std::string::npos);
    const size_t script = page.find("/static/");
    ASSERT_NE(script, std::string::npos);
    const std::string path = page.substr(script, page.find('"', script) - script);
    const std::string asset =
        get("GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
    EXPECT_EQ(statusLine(asset), "HTTP/1.1 200 OK") << path;
    EXPECT_NE(asset.find("Cache-Control: public, max-age=31536000, immutable"), std::string::npos);
    const std::string json =
        get("GET /api/board HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
    EXPECT_NE(json.find("Content-Type: application/json"), std::string::npos) << json;
    EXPECT_NE(json.find("\"board\" : \"Quizmoot BBS\""), std::string::npos) << json;
}

// Oversized and endless messages end the call with close code 1009.
TEST_F(Safety, BigMessagesClose1009) {
    startBoard();
    auto telnet = telnetSysop();
    {
        WebSocketClient web(board.webPort(), origin);
        ASSERT_TRUE(web.open());
        ASSERT_TRUE(web.waitFor("User-ID (or NEW): ")) << web.pendingText();
        web.sendBinary(std::string(9000, 'a'));
        EXPECT_TRUE(web.waitForClose(5s));
        EXPECT_EQ(web.closeCode(), 1009u);
    }
    EXPECT_TRUE(board.waitForLog("(web: message over 8192 bytes)", 5s)) << board.log();
    expectTelnetServed(*telnet, "an oversized message");
    {
        WebSocketClient web(board.webPort(), origin);
        ASSERT_TRUE(web.open());
        ASSERT_TRUE(web.waitFor("User-ID (or NEW): "));
        // Frames of a message that never ends: the 17th passes the cap. (The client stops
        // there: bytes it sent after the board hung up would make the close frame get lost.)
        const std::string fragment(500, 'b');
        for (int sent = 0; sent < 17; ++sent) ASSERT_TRUE(web.sendFragment(fragment));
        EXPECT_TRUE(web.waitForClose(5s));
        EXPECT_EQ(web.closeCode(), 1009u);
    }
    expectTelnetServed(*telnet, "an endless message");
}

// A caller who stops reading is cut off at the output limit.
TEST_F(Safety, NonReaderCutOff) {
    board.setConfig("maxPendingOutputBytes", "4096");
    board.setConfig("inputLinesPerSecond", "0");  // the requests are served as they come
    startBoard();
    auto telnet = telnetSysop();
    WebSocketClient web(board.webPort(), origin, 4096);
    ASSERT_TRUE(web.open());
    ASSERT_TRUE(web.waitFor("User-ID (or NEW): "));
    for (const char* line : {"NEW\r", "reader\r", "reader-password\r", "reader-password\r"})
        web.sendBinary(line);
    ASSERT_TRUE(web.waitFor(BOARD_PROMPT)) << web.pendingText();
    // Each "?" asks for the board menu's help; from here on nothing is read.
    std::string helpTwoThousandTimes;
    for (int i = 0; i < 2000; ++i) helpTwoThousandTimes += "?\r";
    for (int i = 0; i < 60; ++i) web.sendBinary(helpTwoThousandTimes);
    EXPECT_TRUE(board.waitForLog("(output backlog over 4096 bytes)", 10s)) << board.log();
    expectTelnetServed(*telnet, "a web caller who stopped reading");
}

// A web caller who types without pause waits in its own socket: the board reads no more of it
// while its lines wait their turn, and serves the others.
TEST_F(Safety, FlooderWaitsInSocket) {
    constexpr size_t MOST = 64 << 20;
    startBoard();
    auto telnet = telnetSysop();
    WebSocketClient web(board.webPort(), origin);
    ASSERT_TRUE(web.open());
    ASSERT_TRUE(web.waitFor("User-ID (or NEW): "));
    for (const char* line : {"NEW\r", "flooder\r", "flooder-password\r", "flooder-password\r"})
        web.sendBinary(line);
    ASSERT_TRUE(web.waitFor(BOARD_PROMPT)) << web.pendingText();
    EXPECT_LT(web.sendUntilStalled(std::string(1024, '\r'), MOST), MOST) << "the board read on";
    expectTelnetServed(*telnet, "a web caller's flood");
    EXPECT_FALSE(board.waitForLog("user flooder (", 2s)) << "the flooder was let go";
    EXPECT_EQ(board.log().find("(output backlog"), std::string::npos) << board.log();
}

// Slow requests are dropped: at the cap of open connections the one that has waited longest
// for its request gives way to a new one, and a request not complete at its deadline ends.
TEST_F(Safety, SlowAndCrowdedDropped) {
    startBoard();
    auto telnet = telnetSysop();
    // Sixteen connections that send nothing are held; a seventeenth from the same address is
    // answered in place of the first.
    boost::asio::io_context io;
    std::vector<boost::asio::ip::tcp::socket> held;
    for (int i = 0; i < 16; ++i) {
        held.emplace_back(io);
        held.back().connect({boost::asio::ip::make_address("127.0.0.1"),
                             static_cast<unsigned short>(board.webPort())});
    }
    const std::string boardRequest =
        "GET /api/board HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
    EXPECT_EQ(statusLine(get(boardRequest)), "HTTP/1.1 200 OK");
    EXPECT_TRUE(webtest::closedWithin(held.front(), 5s)) << "the longest waiting gave way";
    EXPECT_TRUE(board.waitForLog("web dropped 127.0.0.1:", 2s)) << board.log();
    EXPECT_EQ(statusLine(webtest::httpExchangeOn(held[1], boardRequest, 5s)), "HTTP/1.1 200 OK")
        << "the second is still held";
    expectTelnetServed(*telnet, "a connection that gave way");
    held.clear();
    // A request line, then nothing: dropped at the header deadline (10 s).
    EXPECT_TRUE(webtest::closedAfter(board.webPort(), "GET / HTTP/1.1\r\nHost: x\r\n", 15s));
    expectTelnetServed(*telnet, "a slow request");
}

// The board answers for its own names and those of its settings, and for no other: not even
// the terminal of a page whose Origin matches its Host.
TEST_F(Safety, OnlyKnownHostNames) {
    board.setConfig("webHostNames", "[\"quiz.example.org\"]");
    board.setConfig("webAllowedOrigins", "[\"https://proxy.example.net\"]");
    startBoard();
    const std::string port = std::to_string(board.webPort());
    const struct {
        std::string host;
        const char* status;
    } cases[] = {
        {"127.0.0.1:" + port, "HTTP/1.1 200 OK"},
        {"localhost:" + port, "HTTP/1.1 200 OK"},
        {"quiz.example.org", "HTTP/1.1 200 OK"},
        {"proxy.example.net", "HTTP/1.1 200 OK"},
        {"evil.example:" + port, "HTTP/1.1 421 Misdirected Request"},
        {"127.0.0.2:" + port, "HTTP/1.1 421 Misdirected Request"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.host);
        const std::string answer =
            get("GET /api/board HTTP/1.1\r\nHost: " + c.host + "\r\nConnection: close\r\n\r\n");
        EXPECT_EQ(statusLine(answer), c.status) << answer;
    }
    const std::string rebound = "evil.example:" + port;
    const std::string answer =
        get("GET /ws HTTP/1.1\r\nHost: " + rebound + "\r\nOrigin: http://" + rebound +
            "\r\nConnection: Upgrade\r\nUpgrade: websocket\r\n"
            "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n");
    EXPECT_EQ(statusLine(answer), "HTTP/1.1 421 Misdirected Request") << answer;
}

// Web callers share the channels and the caps per address with telnet.
TEST_F(Safety, SharedCapsPerAddress) {
    board.setConfig("channels", "2");
    board.setConfig("maxConnectionsPerAddress", "2");
    startBoard();
    auto telnet = telnetSysop();
    WebSocketClient first(board.webPort(), origin);
    ASSERT_TRUE(first.open());
    ASSERT_TRUE(first.waitFor("User-ID (or NEW): "));
    WebSocketClient second(board.webPort(), origin);
    ASSERT_TRUE(second.open());
    EXPECT_TRUE(second.waitFor("Too many connections from your address")) << second.pendingText();
    EXPECT_TRUE(second.waitForClose(5s));
    EXPECT_EQ(second.closeCode(), 1000u) << "a clean close after the line";
    expectTelnetServed(*telnet, "a web caller over the cap");
}

}  // namespace
