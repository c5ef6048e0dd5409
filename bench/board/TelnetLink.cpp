// A bbsload caller by telnet, with libtelnet's client side: it agrees to the board's echo and
// go-ahead suppression, reports an 80x24 window and the terminal type xterm, as a
// character-mode terminal does.
#include "bench/board/GatheredWrites.h"
#include "bench/board/LoadLinks.h"

#include <libtelnet.h>

#include <array>

namespace load {
namespace {

// The options this caller performs (us) and lets the board perform (him).
const telnet_telopt_t CLIENT_OPTIONS[] = {
    {TELNET_TELOPT_ECHO, TELNET_WONT, TELNET_DO},
    {TELNET_TELOPT_SGA, TELNET_WILL, TELNET_DO},
    {TELNET_TELOPT_NAWS, TELNET_WILL, TELNET_DONT},
    {TELNET_TELOPT_TTYPE, TELNET_WILL, TELNET_DONT},
    {-1, 0, 0},
};

// The window size as NAWS sends it: columns, then rows, each in two bytes with the high byte
// first, so 0, 80 is 80 columns and 0, 24 is 24 rows.
constexpr unsigned char WINDOW_80_BY_24[] = {0, 80, 0, 24};

// libtelnet sits between the socket and the owner. Bytes read go into telnet_recv(), which calls
// back through onEvent(). What libtelnet wants sent comes back the same way and is queued for the
// socket.
class TelnetLink : public Link, public std::enable_shared_from_this<TelnetLink> {
public:
    TelnetLink(asio::io_context& io, LinkOwner& owner) : socket_(io), owner_(owner) {
        // libtelnet hands `this` back with each event, so the tracker lives exactly as long as the
        // link: made here, freed in the destructor.
        telnet_ = telnet_init(CLIENT_OPTIONS, &TelnetLink::onEvent, 0, this);
    }
    ~TelnetLink() override { telnet_free(telnet_); }

    void open(const asio::ip::tcp::endpoint& board, const asio::ip::address& source) override {
        connectFrom(socket_, source, board,
                    [self = shared_from_this()](const boost::system::error_code& ec) {
                        if (ec) return self->fail();
                        // The owner hears of the open link before the first read starts, so
                        // linkOpen() comes ahead of the first linkBytes().
                        self->owner_.linkOpen(Arrival::AtLogin);
                        self->readNext();
                    });
    }

    void write(std::string_view typed) override {
        // telnet_send() doubles a 255 byte, which would otherwise start a command, and returns
        // through TELNET_EV_SEND to queue().
        if (!closed_) telnet_send(telnet_, typed.data(), typed.size());
    }

    void close() override {
        // Set before the socket closes: the cancelled handlers then find the link closed and do
        // not report a failure.
        closed_ = true;
        boost::system::error_code ignored;
        socket_.close(ignored);
    }

private:
    static void onEvent(telnet_t*, telnet_event_t* event, void* self) {
        static_cast<TelnetLink*>(self)->handle(*event);
    }

    void handle(const telnet_event_t& event) {
        switch (event.type) {
        case TELNET_EV_DATA:
            if (!closed_) owner_.linkBytes({event.data.buffer, event.data.size});
            break;
        case TELNET_EV_SEND:
            queue({event.data.buffer, event.data.size});
            break;
        case TELNET_EV_DO:
            // libtelnet has already agreed from the options table; the size itself has to follow
            // as a subnegotiation.
            if (event.neg.telopt == TELNET_TELOPT_NAWS) {
                telnet_subnegotiation(telnet_, TELNET_TELOPT_NAWS,
                                      reinterpret_cast<const char*>(WINDOW_80_BY_24),
                                      sizeof WINDOW_80_BY_24);
            }
            break;
        case TELNET_EV_TTYPE:
            if (event.ttype.cmd == TELNET_TTYPE_SEND) telnet_ttype_is(telnet_, "xterm");
            break;
        case TELNET_EV_ERROR:
            fail();
            break;
        default:
            break;
        }
    }

    void readNext() {
        socket_.async_read_some(
            asio::buffer(buffer_),
            [self = shared_from_this()](const boost::system::error_code& ec, size_t length) {
                if (self->closed_) return;
                if (ec) return self->fail();
                telnet_recv(self->telnet_, self->buffer_.data(), length);
                // telnet_recv() runs the owner's code, which may close the link, so this is asked
                // again before the next read reuses the buffer.
                if (!self->closed_) self->readNext();
            });
    }

    // Bytes for the board: gathered while a write is under way, then written together.
    void queue(std::string_view bytes) {
        if (closed_) return;
        if (writes_.add(bytes)) writeNext();
    }

    void writeNext() {
        const std::string* bytes = writes_.next();
        if (!bytes) return;
        // async_write() does not copy the bytes. They stay in writes_, which `self` keeps alive
        // until the handler runs.
        asio::async_write(socket_, asio::buffer(*bytes),
                          [self = shared_from_this()](const boost::system::error_code& ec, size_t) {
                              if (self->closed_) return;
                              if (ec) return self->fail();
                              self->writeNext();
                          });
    }

    void fail() {
        // A read and a write can both end in an error. The first one closes the link and tells the
        // owner; the other stops here.
        if (closed_) return;
        close();
        owner_.linkFailed();
    }

    asio::ip::tcp::socket socket_;
    LinkOwner& owner_;
    telnet_t* telnet_ = nullptr;
    std::array<char, 8192> buffer_{};
    GatheredWrites writes_;
    bool closed_ = false;
};

}  // namespace

std::shared_ptr<Link> makeTelnetLink(asio::io_context& io, LinkOwner& owner, const Credentials&,
                                     int) {
    return std::make_shared<TelnetLink>(io, owner);
}

}  // namespace load
