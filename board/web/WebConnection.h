// A caller in a browser: the terminal page's WebSocket (Boost.Beast), seen by the session as a
// Connection. Binary messages from the page are typed bytes, its "resize C R" notes change the
// window; the board's output goes back as binary messages. Nothing else: the terminal, the
// dialogues and every limit are the session's and the board's.
#pragma once

#include "board/loop/Asio.h"
#include "board/net/Connection.h"
#include "board/net/ConnectionLife.h"
#include "board/net/InputFlow.h"
#include "board/web/WebRoutes.h"

#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/websocket/stream.hpp>

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace server {

class WebConnection : public Connection, public std::enable_shared_from_this<WebConnection> {
public:
    using Stream = boost::beast::websocket::stream<boost::beast::tcp_stream>;
    using Opened = std::function<void(std::shared_ptr<WebConnection>)>;

    static constexpr std::size_t MESSAGE_MAX = 8 * 1024;  // a larger message ends the call (1009)
    static constexpr auto HANDSHAKE_TIMEOUT = std::chrono::seconds(20);
    // A page that sends nothing for half of this is pinged; one that answers nothing for all
    // of it is gone.
    static constexpr auto IDLE_TIMEOUT = std::chrono::seconds(60);

    // Completes the WebSocket handshake of `upgrade` on `stream` and then calls `opened` with
    // the connection, not yet started. A failed handshake is logged and calls nothing.
    static void open(boost::beast::tcp_stream stream, WebRequest upgrade, std::string address,
                     std::string label, Opened opened);

    WebConnection(boost::beast::tcp_stream stream, std::string address, std::string label);

    void start(Events& events) override;
    void send(SharedBytes bytes) override;
    std::size_t pendingBytes() const override {
        return queuedBytes_ + inflightBytes_;
    }  // any thread
    void close(SharedBytes goodbye, const std::string& reason) override;
    void abort(const std::string& reason) override;
    void inputTaken(std::size_t bytes) override;
    const TerminalInfo& terminal() const override { return info_; }
    const std::string& peerAddress() const override { return address_; }
    std::string peerLabel() const override { return label_; }

private:
    void readNext();
    void received();
    void writeNext();
    void writeSoon();
    void closeHandshake();
    void end(const std::string& reason);

    Stream ws_;
    WebRequest upgrade_;  // kept while the handshake answers it
    TerminalInfo info_;
    std::string address_;       // numeric, for the per-address limits
    std::string label_;         // for the log: "web 127.0.0.1:40122"
    Events* events_ = nullptr;  // null until start(): a refused connection reports nothing
    InputFlow input_;           // the caller's bytes reported and not yet taken
    boost::beast::flat_buffer readBuffer_;
    std::deque<SharedBytes> outbox_;     // queued, not yet handed to Beast
    std::vector<SharedBytes> inflight_;  // the message being written
    std::atomic<std::size_t> queuedBytes_{0};
    std::atomic<std::size_t> inflightBytes_{0};
    bool writing_ = false;
    bool writePosted_ = false;  // a write is due once this turn of the event loop is done
    ConnectionLife life_;
};

}  // namespace server
