// One browser's HTTP connection: requests read with small bounds and a deadline, answered from
// the routes, kept alive between requests; a terminal upgrade hands the socket on to a
// WebConnection. Requests that cannot be read get their refusal and the connection closes; one
// that is still incomplete when a new connection finds the caps reached may be dropped for it.
#pragma once

#include "board/loop/Asio.h"
#include "board/web/WebAssets.h"
#include "board/web/WebHttpCaps.h"
#include "board/web/WebRoutes.h"

#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/parser.hpp>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

namespace server {

class IoThread;
class IoThreads;
class Seating;
class WebHttpSession;

// What the HTTP connections of the web port share: the routes and their files, the board to
// seat callers on, and the connections that are not (yet) callers, at most so many at once
// from one address and in all, so sockets held open cannot use up the descriptors. Held by the
// listener and every connection, so it outlives whichever goes last.
struct WebPort {
    static constexpr int MAX_HTTP_PER_ADDRESS = 16;
    static constexpr int MAX_HTTP_CONNECTIONS = 512;

    WebPort(Seating& seating, IoThreads& threads) : board(seating), ioThreads(threads) {}

    Seating& board;        // used from the event loop only, while the board runs
    IoThreads& ioThreads;  // where the terminal pages' connections run
    WebAssets assets;
    WebSite site;
    WebHttpCaps caps{MAX_HTTP_PER_ADDRESS, MAX_HTTP_CONNECTIONS};
    std::unordered_map<WebHttpCaps::Id, WebHttpSession*> sessions;  // the open ones, by id
};

class WebHttpSession : public std::enable_shared_from_this<WebHttpSession> {
public:
    static constexpr std::uint32_t HEADER_LIMIT = 8 * 1024;  // request line and header fields
    static constexpr auto HEADER_TIMEOUT = std::chrono::seconds(10);  // for a whole request
    static constexpr auto WRITE_TIMEOUT = std::chrono::seconds(30);   // for a whole answer

    // Admitted to `port`'s caps as `id` by the caller; known there until it is destroyed.
    WebHttpSession(std::shared_ptr<WebPort> port, asio::ip::tcp::socket socket, std::string peer,
                   std::string label, WebHttpCaps::Id id);
    ~WebHttpSession();

    void start() { readNext(); }
    // Closes the connection, whose incomplete request gave way to a new connection.
    void drop();

private:
    void readNext();
    void received(const boost::system::error_code& ec);
    void answer(WebResponse response, bool keepAlive);
    void openTerminal(WebRequest request);
    asio::ip::tcp::socket socketFor(IoThread& thread);
    void shut();

    std::shared_ptr<WebPort> port_;
    boost::beast::tcp_stream stream_;
    boost::beast::flat_buffer buffer_;
    std::optional<boost::beast::http::request_parser<boost::beast::http::empty_body>> parser_;
    WebResponse response_;   // the answer being written
    std::string peer_;       // numeric address of the TCP peer
    std::string reached_;    // numeric address the peer connected to ("" if unknown)
    std::string label_;      // address and port, for the log
    WebHttpCaps::Id id_;     // in port_->caps and port_->sessions
    bool handedOn_ = false;  // the socket belongs to a WebConnection now
};

}  // namespace server
