// The browser's connection: the WebSocket handshake with its limits, a read loop of messages
// while the session keeps up (InputFlow), a write queue sent as one message at a time, and a
// close that sends what is queued first and then the WebSocket close.
#include "board/web/WebConnection.h"

#include "board/loop/EventLog.h"
#include "board/web/WebClientMessage.h"

#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/websocket/error.hpp>

namespace server {
namespace {

namespace beast = boost::beast;
namespace websocket = boost::beast::websocket;

// The page is xterm.js: an xterm that shows UTF-8 and sends each key as it is typed.
TerminalInfo browserTerminal() {
    TerminalInfo info;
    info.type = "xterm-256color";
    info.mode = InputMode::Character;
    return info;
}

std::string readFailure(const boost::system::error_code& ec) {
    // A browser that closes its tab may end the TCP connection before the WebSocket's close.
    if (ec == websocket::error::closed || ec == asio::error::eof ||
        ec == asio::error::connection_reset || ec == asio::error::not_connected ||
        ec == beast::http::error::end_of_stream)
        return "hung up";
    if (ec == beast::error::timeout) return "web: the page stopped answering";
    if (ec == websocket::error::message_too_big || ec == websocket::error::buffer_overflow)
        return "web: message over " + std::to_string(WebConnection::MESSAGE_MAX) + " bytes";
    return "web: " + ec.message();
}

}  // namespace

void WebConnection::open(beast::tcp_stream stream, WebRequest upgrade, std::string address,
                         std::string label, Opened opened) {
    auto connection =
        std::make_shared<WebConnection>(std::move(stream), std::move(address), std::move(label));
    connection->upgrade_ = std::move(upgrade);
    connection->ws_.async_accept(
        connection->upgrade_, [connection, opened = std::move(opened)](beast::error_code ec) {
            connection->upgrade_ = {};
            if (ec) {
                logEvent("web " + connection->label_ + ": handshake failed: " + ec.message());
                return;
            }
            opened(connection);
        });
}

WebConnection::WebConnection(beast::tcp_stream stream, std::string address, std::string label)
    : ws_(std::move(stream)),
      info_(browserTerminal()),
      address_(std::move(address)),
      label_(std::move(label)) {
    beast::get_lowest_layer(ws_).expires_never();  // the WebSocket keeps its own time from here
    ws_.set_option(websocket::stream_base::timeout{HANDSHAKE_TIMEOUT, IDLE_TIMEOUT, true});
    ws_.set_option(websocket::stream_base::decorator([](websocket::response_type& response) {
        response.set(beast::http::field::server, "bbshost");
    }));
    ws_.read_message_max(MESSAGE_MAX);
    ws_.binary(true);
}

void WebConnection::start(Events& events) {
    events_ = &events;
    asio::post(ws_.get_executor(), [self = shared_from_this()] {
        if (!self->closing_) self->events_->connectionReady();
    });
    readNext();
}

void WebConnection::readNext() {
    ws_.async_read(readBuffer_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
        if (self->ended_) return;
        if (ec) {
            self->end(readFailure(ec));
            return;
        }
        self->received();
    });
}

void WebConnection::received() {
    const std::string payload = beast::buffers_to_string(readBuffer_.data());
    readBuffer_.consume(readBuffer_.size());
    const ClientMessage message = readClientMessage(ws_.got_binary(), payload);
    if (!closing_) {
        if (message.kind == ClientMessage::Kind::Input) {
            input_.reported(message.input.size());
            events_->connectionInput(message.input);
        } else if (message.kind == ClientMessage::Kind::Resize &&
                   (message.columns != info_.width || message.rows != info_.height)) {
            info_.width = message.columns;
            info_.height = message.rows;
            events_->connectionChanged();
        }
    }
    if (!ended_ && input_.mayRead()) readNext();
}

void WebConnection::inputTaken(std::size_t bytes) {
    if (input_.taken(bytes) && !ended_) readNext();
}

void WebConnection::send(SharedBytes bytes) {
    if (closing_ || !bytes || bytes->empty()) return;
    queuedBytes_ += bytes->size();
    outbox_.push_back(std::move(bytes));
    writeSoon();
}

// What this turn of the event loop queues goes out as one message.
void WebConnection::writeSoon() {
    if (writing_ || writePosted_) return;
    writePosted_ = true;
    asio::post(ws_.get_executor(), [self = shared_from_this()] {
        self->writePosted_ = false;
        if (!self->writing_ && !self->ended_) self->writeNext();
    });
}

// Everything queued goes out as one binary message; the buffers are held, not copied.
void WebConnection::writeNext() {
    if (outbox_.empty()) {
        writing_ = false;
        if (closing_) closeHandshake();
        return;
    }
    writing_ = true;
    inflight_.assign(std::make_move_iterator(outbox_.begin()),
                     std::make_move_iterator(outbox_.end()));
    outbox_.clear();
    inflightBytes_ = queuedBytes_.exchange(0);
    std::vector<asio::const_buffer> buffers;
    buffers.reserve(inflight_.size());
    for (const SharedBytes& bytes : inflight_) buffers.emplace_back(bytes->data(), bytes->size());
    ws_.async_write(buffers, [self = shared_from_this()](beast::error_code ec, std::size_t) {
        if (self->ended_) return;
        self->inflight_.clear();
        self->inflightBytes_ = 0;
        if (ec) {
            self->writing_ = false;
            self->end("connection lost: " + ec.message());
            return;
        }
        self->writeNext();
    });
}

void WebConnection::close(SharedBytes goodbye, const std::string& reason) {
    if (closing_ || ended_) return;
    if (goodbye && !goodbye->empty()) {
        queuedBytes_ += goodbye->size();
        outbox_.push_back(std::move(goodbye));
    }
    closing_ = true;
    endReason_ = reason;
    if (!writing_) writeNext();
}

// The queue is empty: the WebSocket close, after which the page sees a clean hang-up.
void WebConnection::closeHandshake() {
    writing_ = true;
    ws_.async_close(websocket::close_code::normal, [self = shared_from_this()](beast::error_code) {
        self->writing_ = false;
        self->end(self->endReason_);
    });
}

void WebConnection::abort(const std::string& reason) {
    if (ended_) return;
    end(closing_ ? endReason_ : reason);
}

// Closes the socket at once; the report follows from the event loop, never from inside a call
// that the session made.
void WebConnection::end(const std::string& reason) {
    if (ended_) return;
    const std::string why = closing_ && !endReason_.empty() ? endReason_ : reason;
    ended_ = true;
    closing_ = true;
    boost::system::error_code ignored;
    beast::get_lowest_layer(ws_).socket().shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
    beast::get_lowest_layer(ws_).socket().close(ignored);
    outbox_.clear();
    queuedBytes_ = 0;
    if (events_) {
        asio::post(ws_.get_executor(),
                   [self = shared_from_this(), why] { self->events_->connectionEnded(why); });
    }
}

}  // namespace server
