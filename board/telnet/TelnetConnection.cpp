// The telnet connection: reading into libtelnet while the session keeps up (InputFlow), a write
// queue gathered into one write at a time, the wait for the negotiation, and a close that sends
// what is queued first.
#include "board/telnet/TelnetConnection.h"

#include "board/net/EndpointText.h"
#include "board/net/StreamRead.h"

namespace server {

TelnetConnection::TelnetConnection(asio::ip::tcp::socket socket,
                                   const asio::ip::tcp::endpoint& peer,
                                   std::chrono::milliseconds negotiationWait,
                                   std::chrono::milliseconds gathering)
    : socket_(std::move(socket)),
      negotiationTimer_(socket_.get_executor()),
      negotiationWait_(negotiationWait),
      protocol_(*this),
      address_(peer.address().to_string()),
      label_(endpointText(peer)),
      writes_(socket_, gathering) {}

void TelnetConnection::start(Events& events) {
    events_ = &events;
    protocol_.start();
    negotiationTimer_.expires_after(negotiationWait_);
    negotiationTimer_.async_wait([self = shared_from_this()](const boost::system::error_code& ec) {
        if (!ec) self->becomeReady();
    });
    readNext();
}

void TelnetConnection::readNext() {
    readStream(shared_from_this(), socket_, readBuffer_, life_, &TelnetConnection::received,
               &TelnetConnection::end);
}

void TelnetConnection::received(std::size_t length) {
    protocol_.receive({readBuffer_.data(), length});
    if (life_.ended()) return;  // the session let the caller go while reading the input
    if (protocol_.failed()) {
        end("telnet: " + protocol_.failure());
        return;
    }
    if (protocol_.settled()) becomeReady();
    if (input_.mayRead()) readNext();
}

void TelnetConnection::inputTaken(std::size_t bytes) {
    if (input_.taken(bytes) && !life_.ended()) readNext();
}

void TelnetConnection::becomeReady() {
    if (life_.ready() || life_.closing()) return;
    negotiationTimer_.cancel();
    life_.reportReady(*events_);
}

void TelnetConnection::telnetData(std::string_view bytes) {
    if (life_.closing() || !events_) return;
    input_.reported(bytes.size());
    events_->connectionInput(bytes);
}

void TelnetConnection::telnetChanged() {
    TerminalInfo now = protocol_.terminalInfo();
    const bool changed = now.type != info_.type || now.width != info_.width ||
                         now.height != info_.height || now.mode != info_.mode;
    info_ = std::move(now);
    if (changed && !life_.closing() && events_) events_->connectionChanged();
}

// Bytes without a 0xFF need no telnet escaping: the shared buffer itself is queued. Others go
// through libtelnet, which doubles each 0xFF into the connection's own bytes.
void TelnetConnection::send(SharedBytes bytes) {
    if (life_.closing() || !bytes || bytes->empty()) return;
    if (bytes->find('\xff') == std::string::npos) {
        writes_.push(std::move(bytes));
        writeSoon();
        return;
    }
    protocol_.send(*bytes);
}

void TelnetConnection::telnetWire(std::string_view bytes) {
    if (life_.ended()) return;
    writes_.push(bytes);
    writeSoon();
}

// Writes once this turn of the event loop is done, so what it queues leaves in one write (or,
// right after a write, once the gathering interval has passed).
void TelnetConnection::writeSoon() {
    writes_.flushSoon(shared_from_this(),
                      [this](const boost::system::error_code& ec) { written(ec); });
}

void TelnetConnection::hurry() {
    if (life_.ended()) return;
    writes_.hurry(shared_from_this(), [this](const boost::system::error_code& ec) { written(ec); });
}

// Writes what is queued; a close ends the connection once all of it is written.
void TelnetConnection::written(const boost::system::error_code& ec) {
    if (const auto why = life_.endAfterWrite(ec)) end(*why);
}

void TelnetConnection::close(SharedBytes goodbye, const std::string& reason) {
    if (life_.closing()) return;
    if (goodbye) protocol_.send(*goodbye);
    life_.close(reason);
    hurry();  // the goodbye and what came before it leave without waiting to be gathered
}

void TelnetConnection::abort(const std::string& reason) {
    if (!life_.ended()) end(life_.closeReasonOr(reason));
}

// Closes the socket at once; the report follows from the event loop, never from inside a call
// that the session made.
void TelnetConnection::end(const std::string& reason) {
    if (!life_.end(reason)) return;
    boost::system::error_code ignored;
    socket_.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
    socket_.close(ignored);
    negotiationTimer_.cancel();
    writes_.clear();
    life_.reportEndSoon(socket_.get_executor(), shared_from_this(), events_);
}

}  // namespace server
