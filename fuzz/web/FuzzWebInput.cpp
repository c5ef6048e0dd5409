// Fuzz target: what a browser sends to the web port, through our own code. The first byte
// picks the path: an HTTP request (read by Beast's parser with the listener's bounds, then
// decided by the routes), or a run of WebSocket messages (the page's notes and typed bytes,
// into a caller's terminal as the web connection passes them). Checks that only the fixed
// routes answer 200, and only for a known host name and a request framed without a transfer
// coding but chunked, that the terminal opens only for an allowed origin at /ws, that every
// answer carries its security headers, and that every line reaching the board is short and
// printable.
#include "board/session/CallerTerminal.h"
#include "board/web/WebAssets.h"
#include "board/web/WebClientMessage.h"
#include "board/web/WebHttpSession.h"
#include "board/web/WebRoutes.h"

#include <boost/beast/http/parser.hpp>
#include <boost/beast/websocket/rfc6455.hpp>

#include <stdlib.h>
#include <strings.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace http = boost::beast::http;

void require(bool condition) {
    if (!condition) std::abort();
}

constexpr const char* REACHED = "127.0.0.1";  // the address the requests come to

// True when the request has no Transfer-Encoding but one field that says "chunked".
bool framedPlainly(const server::WebRequest& request) {
    const auto [first, last] = request.equal_range(http::field::transfer_encoding);
    if (first == last) return true;
    if (std::next(first) != last) return false;
    std::string value(first->value());
    value.erase(0, value.find_first_not_of(" \t"));
    value.erase(value.find_last_not_of(" \t") + 1);
    return strcasecmp(value.c_str(), "chunked") == 0;
}

// The routes over stand-in page files in a folder of their own, made once.
const server::WebSite& site() {
    static server::WebAssets assets;
    static server::WebSite site;
    if (site.assets == nullptr) {
        std::string folder = (std::filesystem::temp_directory_path() / "fuzz-web-XXXXXX").string();
        require(mkdtemp(folder.data()) != nullptr);
        for (const char* name : {"xterm.js", "addon-fit.js", "terminal.js", "board.js", "xterm.css",
                                 "page.css", "index.html", "board.html"})
            std::ofstream(folder + "/" + name) << "<{{xterm.js}}>" << name;
        std::string cause;
        require(assets.load(folder, cause));
        std::filesystem::remove_all(folder);
        site.assets = &assets;
        site.boardJson = [] { return std::string("{}"); };
        site.allowedOrigins = {"https://quiz.example.org"};
        site.hostNames = {"quiz.example.org"};
    }
    return site;
}

void fuzzRequest(std::string_view bytes) {
    http::request_parser<http::empty_body> parser;
    parser.header_limit(server::WebHttpSession::HEADER_LIMIT);
    parser.body_limit(0);
    parser.eager(true);
    boost::system::error_code ec;
    parser.put(boost::asio::buffer(bytes.data(), bytes.size()), ec);
    if (ec || !parser.is_done()) return;
    const server::WebRequest request = parser.release();
    const server::WebDecision decision = server::routeWebRequest(request, site(), REACHED);
    const std::string_view target = request.target();
    const std::string_view path = target.substr(0, target.find('?'));
    if (decision.openTerminal || decision.response.result() == http::status::ok) {
        require(server::hostKnown(request[http::field::host], site(), REACHED));
        require(framedPlainly(request));
    }
    if (decision.openTerminal) {
        require(request.method() == http::verb::get && path == "/ws");
        require(boost::beast::websocket::is_upgrade(request));
        require(server::originAllowed(request[http::field::origin], request[http::field::host],
                                      site().allowedOrigins));
        return;
    }
    const server::WebResponse& response = decision.response;
    require(response["X-Content-Type-Options"] == "nosniff");
    require(!response["Content-Security-Policy"].empty());
    if (response.result() == http::status::ok) {
        require(request.method() == http::verb::get || request.method() == http::verb::head);
        require(path == "/api/board" || site().assets->find(path) != nullptr);
        if (request.method() == http::verb::head) require(response.body().empty());
    } else {
        require(!response.keep_alive());
    }
}

struct WebCaller : server::CallerTerminal::Owner {
    WebCaller() : terminal(*this, server::Charset::Utf8) {}

    void terminalWire(std::string) override {}
    void terminalLine(std::string line) override {
        require(line.size() <= server::LineEditor::MAX_LINE);
        for (char c : line) require(server::isPrintableCp437(static_cast<unsigned char>(c)));
    }

    server::CallerTerminal terminal;
};

// Messages led by a byte each: its top bit says binary (typed bytes) or text (a note), its
// low seven bits the message's length.
void fuzzMessages(std::string_view bytes) {
    WebCaller caller;
    server::TerminalInfo info;
    info.type = "xterm-256color";
    info.mode = server::InputMode::Character;
    caller.terminal.setTerminal(info);
    caller.terminal.openInput();
    while (!bytes.empty()) {
        const uint8_t lead = static_cast<uint8_t>(bytes.front());
        bytes.remove_prefix(1);
        const std::string_view payload = bytes.substr(0, lead & 0x7F);
        bytes.remove_prefix(payload.size());
        const server::ClientMessage message = server::readClientMessage(lead & 0x80, payload);
        switch (message.kind) {
        case server::ClientMessage::Kind::Input:
            require(message.input == payload);
            caller.terminal.receive(message.input);
            break;
        case server::ClientMessage::Kind::Resize:
            require(message.columns >= 1 && message.columns <= server::ClientMessage::MAX_SIDE);
            require(message.rows >= 1 && message.rows <= server::ClientMessage::MAX_SIDE);
            info.width = message.columns;
            info.height = message.rows;
            caller.terminal.setTerminal(info);
            caller.terminal.show("board text\r with \xB3 and \x1b[1mcolour\x1b[0m\r");
            break;
        case server::ClientMessage::Kind::Unknown:
            break;
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (data[0] & 1)
        fuzzMessages(rest);
    else
        fuzzRequest(rest);
    return 0;
}
