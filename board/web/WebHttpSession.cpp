// The HTTP side of the web port: reading a request within its bounds, answering it from the
// routes, the refusals of what cannot be read, and the hand-over of a terminal upgrade.
#include "board/web/WebHttpSession.h"

#include "board/loop/EventLog.h"
#include "board/net/IoThreads.h"
#include "board/net/RelayedConnection.h"
#include "board/net/Seating.h"
#include "board/web/WebConnection.h"

#include <boost/beast/http/error.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/write.hpp>

namespace server {
namespace {

namespace beast = boost::beast;
namespace http = boost::beast::http;

// The refusal for a request that could not be read, by what went wrong; none when the client
// only went away or was too slow (the socket is closed then).
struct ReadRefusal {
    http::error error;
    http::status status;
    const char* text;
};

// Looked up by received() after quietEnd(); a read error found in neither is answered with 400.
const ReadRefusal READ_REFUSALS[] = {
    {http::error::header_limit, http::status::request_header_fields_too_large,
     "The request's header is larger than the board takes."},
    {http::error::buffer_overflow, http::status::request_header_fields_too_large,
     "The request's header is larger than the board takes."},
    {http::error::unexpected_body, http::status::payload_too_large,
     "The board takes no request bodies."},
    {http::error::body_limit, http::status::payload_too_large,
     "The board takes no request bodies."},
};

// The timeout is the stream's own deadline running out; operation_aborted is what a pending read
// reports when drop() closes the socket under it.
bool quietEnd(const boost::system::error_code& ec) {
    return ec == http::error::end_of_stream || ec == beast::error::timeout ||
           ec == asio::error::eof || ec == asio::error::connection_reset ||
           ec == asio::error::operation_aborted;
}

}  // namespace

WebHttpSession::WebHttpSession(std::shared_ptr<WebPort> port, asio::ip::tcp::socket socket,
                               std::string peer, std::string label, WebHttpCaps::Id id)
    : port_(std::move(port)),
      stream_(std::move(socket)),
      buffer_(2 * HEADER_LIMIT),
      peer_(std::move(peer)),
      label_(std::move(label)),
      id_(id) {
    // A raw pointer, so the map does not keep the session alive; the destructor takes it out
    // again. The pending read or write holds the owning reference through its handler.
    port_->sessions[id_] = this;
    boost::system::error_code ec;
    const asio::ip::tcp::endpoint local = stream_.socket().local_endpoint(ec);
    // Left empty on failure, in which case a numeric Host matches only if it is among the site's
    // host names.
    if (!ec) reached_ = local.address().to_string();
}

WebHttpSession::~WebHttpSession() {
    port_->sessions.erase(id_);
    port_->caps.leave(id_);
}

// Closing the socket makes the pending read complete with an error. That handler then releases the
// last reference, and the destructor removes the session from the port. The caps have already
// forgotten the id by now, so their later calls for it are ignored.
void WebHttpSession::drop() {
    port_->board.callLog().note(
        peer_, "web dropped (slowest request at the caps)",
        "web dropped " + label_ + ": its request was the slowest when the caps were reached");
    shut();
}

void WebHttpSession::readNext() {
    // Also marks a kept-alive connection that is idle between requests, so it can give way like
    // one with a half-sent request.
    port_->caps.waiting(id_);
    // A Beast parser reads one message only, so each request gets a new one. buffer_ is kept,
    // since it may already hold the start of the next request.
    parser_.emplace();
    parser_->header_limit(HEADER_LIMIT);
    parser_->body_limit(0);
    // Set once for the whole read, so bytes trickling in do not extend it.
    stream_.expires_after(HEADER_TIMEOUT);
    http::async_read(stream_, buffer_, *parser_,
                     [self = shared_from_this()](const boost::system::error_code& ec, std::size_t) {
                         self->received(ec);
                     });
}

void WebHttpSession::received(const boost::system::error_code& ec) {
    // Comes before anything else, so that the connection cannot be dropped while its answer is
    // written.
    port_->caps.answering(id_);
    if (ec) {
        if (quietEnd(ec)) return shut();
        for (const ReadRefusal& refusal : READ_REFUSALS) {
            if (ec == refusal.error) return answer(webRefusal(refusal.status, refusal.text), false);
        }
        return answer(webRefusal(http::status::bad_request, "The request cannot be read."), false);
    }
    WebRequest request = parser_->release();
    WebDecision decision = routeWebRequest(request, port_->site, reached_);
    if (decision.openTerminal) return openTerminal(std::move(request));
    // Read before the response is moved away on the next line. Refusals made by webRefusal() carry
    // false here, so even a 404 ends the connection.
    const bool keepAlive = decision.response.keep_alive();
    answer(std::move(decision.response), keepAlive);
}

void WebHttpSession::answer(WebResponse response, bool keepAlive) {
    // async_write refers to the message until it completes, so it lives in the session, which the
    // handler keeps alive.
    response_ = std::move(response);
    stream_.expires_after(WRITE_TIMEOUT);
    http::async_write(
        stream_, response_,
        [self = shared_from_this(), keepAlive](const boost::system::error_code& ec, std::size_t) {
            self->response_ = {};
            if (ec || !keepAlive) return self->shut();
            self->readNext();
        });
}

// The page's WebSocket: the caller's address (the peer's, or the one a trusted proxy names),
// then, on the I/O thread the socket moves to, the handshake; then a seat on the board like any
// caller.
void WebHttpSession::openTerminal(WebRequest request) {
    const std::string address =
        webClientAddress(peer_, request, port_->board.config().webTrustedProxy);
    // Happens when the trusted proxy is the peer and the last entry of its header is not a numeric
    // address. The socket is still the session's here, so a normal refusal can be sent.
    if (address.empty()) {
        return answer(webRefusal(http::status::bad_request,
                                 "The proxy did not name the caller's address (X-Forwarded-For)."),
                      false);
    }
    std::string label = "web " + label_;
    if (address != peer_) label += " for " + address;
    // From here on shut() leaves the socket alone. Once this call returns, no handler holds the
    // session any more; its destructor gives back its place in the caps, so an open terminal does
    // not count as an HTTP connection.
    handedOn_ = true;
    stream_.expires_never();
    IoThreads& threads = port_->ioThreads;
    IoThread& thread = threads.next();
    asio::ip::tcp::socket socket = socketFor(thread);
    // socketFor() has logged the failure, and there is no socket left to answer on.
    if (!socket.is_open()) return;
    Seating* board = &port_->board;
    asio::io_context& loop = threads.loop();
    // Captures no session, which may be gone before this runs on the other thread. The handshake
    // runs there, but the seating is posted back to the main loop, because the board may be used
    // only from it.
    asio::post(thread.io(), [socket = std::move(socket), request = std::move(request), address,
                             label = std::move(label), board, &threads, &thread, &loop]() mutable {
        WebConnection::open(
            beast::tcp_stream(std::move(socket)), std::move(request), address, std::move(label),
            [board, &threads, &thread, &loop](std::shared_ptr<WebConnection> connection) {
                asio::post(loop, [board, &threads, &thread, connection = std::move(connection)] {
                    board->seat(RelayedConnection::make(threads, thread, connection));
                });
            });
    });
}

// The session's socket, made over for `thread`'s event loop (nothing is under way on it now).
asio::ip::tcp::socket WebHttpSession::socketFor(IoThread& thread) {
    asio::ip::tcp::socket moved(thread.io());
    boost::system::error_code ec;
    asio::ip::tcp::socket own = stream_.release_socket();
    // An Asio socket is tied to its io_context, so the descriptor is detached and assigned to a
    // new socket. assign() needs the protocol, IPv4 or IPv6, which is taken from the local
    // endpoint while the old socket still has the descriptor.
    const auto protocol = own.local_endpoint(ec).protocol();
    const auto descriptor = ec ? -1 : own.release(ec);
    if (!ec && descriptor >= 0) moved.assign(protocol, descriptor, ec);
    if (ec) {
        logEvent("web " + label_ + ": cannot hand the terminal on: " + ec.message());
        boost::system::error_code ignored;
        own.close(ignored);
        moved.close(ignored);
    }
    return moved;
}

void WebHttpSession::shut() {
    // May run twice, from drop() and then from the read it aborted; the second shutdown only
    // yields an ignored error.
    if (handedOn_) return;
    boost::system::error_code ignored;
    stream_.socket().shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
    stream_.close();
}

}  // namespace server
