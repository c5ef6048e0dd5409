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
    asio::post(ws_.get_executor(),
               [self = shared_from_this()] { self->life_.reportReady(*self->events_); });
    readNext();
}

void WebConnection::readNext() {
    ws_.async_read(readBuffer_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
        if (self->life_.ended()) return;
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
    if (!life_.closing()) {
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
    if (!life_.ended() && input_.mayRead()) readNext();
}

void WebConnection::inputTaken(std::size_t bytes) {
    if (input_.taken(bytes) && !life_.ended()) readNext();
}

void WebConnection::send(SharedBytes bytes) {
    if (life_.closing() || !bytes || bytes->empty()) return;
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
        if (!self->writing_ && !self->life_.ended()) self->writeNext();
    });
}

// Everything queued goes out as one binary message; the buffers are held, not copied.
void WebConnection::writeNext() {
    if (outbox_.empty()) {
        writing_ = false;
        if (life_.closing()) closeHandshake();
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
        if (self->life_.ended()) return;
        self->inflight_.clear();
        self->inflightBytes_ = 0;
        if (ec) {
            self->writing_ = false;
            self->end(*self->life_.endAfterWrite(ec));
            return;
        }
        self->writeNext();
    });
}

void WebConnection::close(SharedBytes goodbye, const std::string& reason) {
    if (life_.closing()) return;
    if (goodbye && !goodbye->empty()) {
        queuedBytes_ += goodbye->size();
        outbox_.push_back(std::move(goodbye));
    }
    life_.close(reason);
    if (!writing_) writeNext();
}

// The queue is empty: the WebSocket close, after which the page sees a clean hang-up.
void WebConnection::closeHandshake() {
    writing_ = true;
    ws_.async_close(websocket::close_code::normal, [self = shared_from_this()](beast::error_code) {
        self->writing_ = false;
        if (const auto why = self->life_.endAfterWrite({})) self->end(*why);
    });
}

void WebConnection::abort(const std::string& reason) {
    if (!life_.ended()) end(life_.closeReasonOr(reason));
}

// Closes the socket at once; the report follows from the event loop, never from inside a call
// that the session made.
void WebConnection::end(const std::string& reason) {
    if (!life_.end(reason)) return;
    boost::system::error_code ignored;
    beast::get_lowest_layer(ws_).socket().shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
    beast::get_lowest_layer(ws_).socket().close(ignored);
    outbox_.clear();
    queuedBytes_ = 0;
    life_.reportEndSoon(ws_.get_executor(), shared_from_this(), events_);
}

}  // namespace server
