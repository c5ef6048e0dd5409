// A bbsload caller by IRC, for the side-by-side benchmark against IRC servers (bench/irc/): it
// registers its user-ID as nick and user name, joins the channel of its room (#room0..#room9)
// once the server has welcomed it, and is seated when the server has sent the channel's names.
// Each line the caller types becomes a PRIVMSG to the channel; the text of each PRIVMSG it
// receives is what its screen shows, one line each. PINGs are answered; a refusal (nick taken,
// channel closed) or an ERROR fails the caller.
#include "bench/board/GatheredWrites.h"
#include "bench/board/IrcMessage.h"
#include "bench/board/LoadLinks.h"

#include <array>

namespace load {
namespace {

class IrcLink : public Link, public std::enable_shared_from_this<IrcLink> {
public:
    IrcLink(asio::io_context& io, LinkOwner& owner, std::string nick, int room)
        : socket_(io),
          owner_(owner),
          nick_(std::move(nick)),
          channel_("#room" + std::to_string(room)) {}

    void open(const asio::ip::tcp::endpoint& server, const asio::ip::address& source) override {
        connectFrom(socket_, source, server,
                    [self = shared_from_this()](const boost::system::error_code& ec) {
                        if (ec) return self->fail();
                        self->queue("NICK " + self->nick_ + "\r\nUSER " + self->nick_ +
                                    " 0 * :bbsload caller\r\n");
                        self->readNext();
                    });
    }

    // Each complete line typed is said to the channel; the rest waits for its line end.
    void write(std::string_view typed) override {
        typed_.append(typed);
        for (size_t end = typed_.find('\n'); end != std::string::npos; end = typed_.find('\n')) {
            std::string_view line(typed_.data(), end);
            if (line.ends_with('\r')) line.remove_suffix(1);
            queue("PRIVMSG " + channel_ + " :" + std::string(line) + "\r\n");
            typed_.erase(0, end + 1);
        }
    }

    void close() override {
        closed_ = true;
        boost::system::error_code ignored;
        socket_.close(ignored);
    }

private:
    using Handler = void (IrcLink::*)(const IrcMessage&);
    struct CommandEntry {
        const char* command;
        Handler handle;
    };
    static const CommandEntry COMMAND_TABLE[];

    void onPrivmsg(const IrcMessage& message) {
        if (!seated_) return;
        screenLine_.assign(message.param(1));
        screenLine_ += '\n';
        owner_.linkBytes(screenLine_);
    }
    void onPing(const IrcMessage& message) {
        queue("PONG :" + std::string(message.param(0)) + "\r\n");
    }
    void onWelcome(const IrcMessage&) { queue("JOIN " + channel_ + "\r\n"); }
    // RPL_ENDOFNAMES: the join is complete.
    void onEndOfNames(const IrcMessage& message) {
        if (seated_ || message.param(1) != channel_) return;
        seated_ = true;
        owner_.linkOpen(Arrival::InRoom);
    }
    void onRefusal(const IrcMessage&) { fail(); }

    void handleLine(std::string_view line);

    void readNext() {
        socket_.async_read_some(
            asio::buffer(buffer_),
            [self = shared_from_this()](const boost::system::error_code& ec, size_t length) {
                if (self->closed_) return;
                if (ec) return self->fail();
                const bool fits =
                    self->reader_.feed({self->buffer_.data(), length},
                                       [&self](std::string_view line) { self->handleLine(line); });
                if (!fits) return self->fail();
                if (!self->closed_) self->readNext();
            });
    }

    // Lines for the server: gathered while a write is under way, then written together.
    void queue(const std::string& bytes) {
        if (closed_) return;
        if (writes_.add(bytes)) writeNext();
    }

    void writeNext() {
        const std::string* bytes = writes_.next();
        if (!bytes) return;
        asio::async_write(socket_, asio::buffer(*bytes),
                          [self = shared_from_this()](const boost::system::error_code& ec, size_t) {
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

    asio::ip::tcp::socket socket_;
    LinkOwner& owner_;
    const std::string nick_;
    const std::string channel_;
    IrcLineReader reader_;
    std::array<char, 8192> buffer_{};
    std::string typed_;       // typed keys not yet ended by a line end
    std::string screenLine_;  // the text of the PRIVMSG being reported
    GatheredWrites writes_;
    bool seated_ = false;
    bool closed_ = false;
};

// The commands the caller acts on, the most frequent first; any other line is ignored. The
// refusals are those that leave the caller without a nick or without its channel.
const IrcLink::CommandEntry IrcLink::COMMAND_TABLE[] = {
    {"PRIVMSG", &IrcLink::onPrivmsg}, {"PING", &IrcLink::onPing},
    {"001", &IrcLink::onWelcome},                                    // RPL_WELCOME
    {"366", &IrcLink::onEndOfNames},                                 // RPL_ENDOFNAMES
    {"ERROR", &IrcLink::onRefusal},   {"432", &IrcLink::onRefusal},  // ERR_ERRONEUSNICKNAME
    {"433", &IrcLink::onRefusal},                                    // ERR_NICKNAMEINUSE
    {"436", &IrcLink::onRefusal},                                    // ERR_NICKCOLLISION
    {"437", &IrcLink::onRefusal},                                    // ERR_UNAVAILRESOURCE
    {"403", &IrcLink::onRefusal},                                    // ERR_NOSUCHCHANNEL
    {"405", &IrcLink::onRefusal},                                    // ERR_TOOMANYCHANNELS
    {"465", &IrcLink::onRefusal},                                    // ERR_YOUREBANNEDCREEP
    {"471", &IrcLink::onRefusal},                                    // ERR_CHANNELISFULL
    {"473", &IrcLink::onRefusal},                                    // ERR_INVITEONLYCHAN
    {"474", &IrcLink::onRefusal},                                    // ERR_BANNEDFROMCHAN
    {"475", &IrcLink::onRefusal},                                    // ERR_BADCHANNELKEY
};

// Acts on one line from the server through the table.
void IrcLink::handleLine(std::string_view line) {
    if (closed_) return;  // failed on an earlier line of the same read
    const std::optional<IrcMessage> message = parseIrcLine(line);
    if (!message) return;
    for (const CommandEntry& entry : COMMAND_TABLE) {
        if (message->command == entry.command) return (this->*entry.handle)(*message);
    }
}

}  // namespace

std::shared_ptr<Link> makeIrcLink(asio::io_context& io, LinkOwner& owner,
                                  const Credentials& credentials, int room) {
    return std::make_shared<IrcLink>(io, owner, credentials.userId, room);
}

}  // namespace load
