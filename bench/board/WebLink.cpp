// A bbsload caller by the web port, as the terminal page calls: the WebSocket at /ws with the
// board's own origin (Beast's client side), typed keys sent as binary messages, the board's
// output read as it comes.
#include "bench/board/GatheredWrites.h"
#include "bench/board/LoadLinks.h"

#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/websocket/stream.hpp>

#include <vector>

namespace load {
namespace {

namespace beast = boost::beast;
namespace websocket = boost::beast::websocket;

class WebLink : public Link, public std::enable_shared_from_this<WebLink> {
public:
    WebLink(asio::io_context& io, LinkOwner& owner) : ws_(io), owner_(owner) {}

    void open(const asio::ip::tcp::endpoint& board, const asio::ip::address& source) override {
        const std::string host = board.address().to_string() + ":" + std::to_string(board.port());
        ws_.set_option(websocket::stream_base::decorator([host](websocket::request_type& request) {
            request.set(beast::http::field::origin, "http://" + host);
        }));
        connectFrom(beast::get_lowest_layer(ws_).socket(), source, board,
                    [self = shared_from_this(), host](const boost::system::error_code& ec) {
                        if (ec) return self->fail();
                        self->ws_.async_handshake(host, "/ws", [self](beast::error_code shaken) {
                            if (shaken) return self->fail();
                            self->ws_.binary(true);
                            self->owner_.linkOpen(Arrival::AtLogin);
                            self->readNext();
                        });
                    });
    }

    void write(std::string_view typed) override {
        if (closed_) return;
        if (writes_.add(typed)) writeNext();
    }

    void close() override {
        closed_ = true;
        boost::system::error_code ignored;
        beast::get_lowest_layer(ws_).socket().close(ignored);
    }

private:
    void readNext() {
        ws_.async_read(buffer_, [self = shared_from_this()](beast::error_code ec, size_t) {
            if (self->closed_) return;
            if (ec) return self->fail();
            const auto data = self->buffer_.cdata();
            self->owner_.linkBytes({static_cast<const char*>(data.data()), data.size()});
            self->buffer_.consume(self->buffer_.size());
            if (!self->closed_) self->readNext();
        });
    }

    // What is typed while a message is on its way goes as the next message, as the page sends
    // a burst of keys.
    void writeNext() {
        const std::string* bytes = writes_.next();
        if (!bytes) return;
        ws_.async_write(asio::buffer(*bytes),
                        [self = shared_from_this()](beast::error_code ec, size_t) {
                            if (self->closed_) return;
                            if (ec) return self->fail();
                            self->writeNext();
                        });
    }

    void fail() {
        if (closed_) return;
        close();
        owner_.linkFailed();
    }

    websocket::stream<beast::tcp_stream> ws_;
    LinkOwner& owner_;
    beast::flat_buffer buffer_;
    GatheredWrites writes_;
    bool closed_ = false;
};

}  // namespace

std::shared_ptr<Link> makeWebLink(asio::io_context& io, LinkOwner& owner, const Credentials&, int) {
    return std::make_shared<WebLink>(io, owner);
}

}  // namespace load
