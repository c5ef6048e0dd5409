// bbsload: a load generator for a running bbshost. Opens N callers over loopback, by telnet,
// (--web) by the web port's WebSocket as the terminal page does, or (--ssh) over SSH with
// libssh's client side, logs them in (accounts made beforehand, see make_load_board.sh), seats them in rooms and has a share of them talk and
// guess at a fixed total rate. Reports delivery latency (each talk line timed from its sending
// to its arrival at every other caller of the room), lines per second, and the board's memory
// (VmRSS of its pid).
#include "platform/server/Asio.h"

#include <libssh/libssh.h>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/websocket/stream.hpp>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

struct Options {
    std::string address = "127.0.0.1";
    int port = 2323;
    int callers = 100;
    int rooms = 5;
    double talkShare = 0.5;       // share of callers that talk
    double linesPerSecond = 100;  // talk lines per second, all rooms together
    int seconds = 20;             // length of the measured phase
    int pid = 0;                  // the board's pid, for VmRSS; 0: not measured
    std::string prefix = "load";  // user-IDs are PREFIX0001..
    std::string password = "load-password";
    int loginsAtOnce = 32;   // callers logging in at the same time
    // This limit has no switch on the command line. When it runs out, the measured phase begins
    // with the callers seated by then.
    int loginTimeout = 180;  // seconds for every caller to be seated
    bool web = false;        // callers come by the web port's WebSocket (--port is that port)
    bool ssh = false;        // callers come over SSH (--port is the board's SSH port)
};

const char* USAGE =
    "usage: bbsload [--port P] [--address A] [--callers N] [--rooms R] [--talk-share F]\n"
    "               [--rate LINES_PER_SECOND] [--seconds S] [--pid BOARD_PID]\n"
    "               [--prefix USER_PREFIX] [--password PW] [--logins-at-once K]\n"
    "               [--web | --ssh]\n"
    "Callers log in as PREFIX0001, PREFIX0002, ... with one password (make them with\n"
    "bench/server/make_load_board.sh). --web: by the WebSocket of the web port P, as the\n"
    "terminal page does. --ssh: over SSH to the SSH port P, logged in with the password\n"
    "there. Loopback only; bounded in callers and time.\n";

// Reads the switches in order into `o`, leaving the defaults where nothing is given. An unknown
// word, a missing value or a value out of bounds gives false, and main() then prints the usage.
bool parseOptions(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        // These two stand alone; each other switch takes the word after it as its value.
        if (word == "--web" || word == "--ssh") {
            (word == "--web" ? o.web : o.ssh) = true;
            continue;
        }
        if (i + 1 >= argc) return false;
        const std::string value = argv[++i];
        if (word == "--port")
            o.port = std::atoi(value.c_str());
        else if (word == "--address")
            o.address = value;
        else if (word == "--callers")
            o.callers = std::atoi(value.c_str());
        else if (word == "--rooms")
            o.rooms = std::atoi(value.c_str());
        else if (word == "--talk-share")
            o.talkShare = std::atof(value.c_str());
        else if (word == "--rate")
            o.linesPerSecond = std::atof(value.c_str());
        else if (word == "--seconds")
            o.seconds = std::atoi(value.c_str());
        else if (word == "--pid")
            o.pid = std::atoi(value.c_str());
        else if (word == "--prefix")
            o.prefix = value;
        else if (word == "--password")
            o.password = value;
        else if (word == "--logins-at-once")
            o.loginsAtOnce = std::atoi(value.c_str());
        else
            return false;
    }
    // The address is compared as text, so a host name is refused even when it resolves to
    // loopback.
    const bool loopback = o.address.rfind("127.", 0) == 0 || o.address == "::1";
    // atoi() and atof() give 0 for text that is no number, so `--callers abc` ends up as 0 callers
    // and is refused here.
    return loopback && !(o.web && o.ssh) && o.callers > 0 && o.callers <= 2000 && o.rooms > 0 &&
           o.rooms <= 10 && o.seconds > 0 && o.seconds <= 600 && o.linesPerSecond > 0 &&
           o.linesPerSecond <= 10000;
}

// The resident memory of the process in KiB, or -1 when no pid was given, the process is gone or
// the line is absent.
long vmRssKiB(int pid) {
    if (pid <= 0) return -1;
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        // For "VmRSS:   5120 kB" the text after the six characters of the label is "   5120 kB";
        // atol() skips the blanks and stops after the number, giving 5120.
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    }
    return -1;
}

// Declared ahead because a caller reports to its run, while the run owns the callers.
class LoadRun;

// One caller: screen text without ANSI sequences, and a small script from the user-ID prompt
// to a seat in a room. The transport (telnet or WebSocket) is the subclass's.
class Caller : public std::enable_shared_from_this<Caller> {
public:
    // The script moves from left to right. An SSH caller goes from Connecting straight to
    // BoardMenu, as its password was given in the handshake. Failed is final.
    enum class Phase { Connecting, UserId, Password, BoardMenu, GameMenu, Joining, Seated, Failed };

    Caller(LoadRun& run, int index) : run_(run), index_(index) {}
    virtual ~Caller() = default;
    virtual void start(const asio::ip::tcp::endpoint& endpoint) = 0;
    void say(const std::string& text);
    Phase phase() const { return phase_; }
    int index() const { return index_; }

protected:
    virtual void send(std::string bytes) = 0;
    virtual void closeWire() = 0;
    // The wire is up; the board's first prompt is `first` (the board menu for a caller that
    // the transport logged in).
    void connected(Phase first = Phase::UserId) { phase_ = first; }
    std::string userId() const;
    const std::string& password() const;
    // A transport passes each received byte of text to screenByte() and then calls advance() once
    // for the whole batch.
    void screenByte(unsigned char byte);
    void advance();
    void fail();

private:
    // The run holds the callers in its vector and outlives their handlers, which run inside its
    // own event loop.
    LoadRun& run_;
    int index_;
    Phase phase_ = Phase::Connecting;
    std::string screen_;  // screen text not yet looked at
    // Kept between calls, so an ANSI sequence cut in two by a read is still dropped whole.
    enum class Ansi { None, Esc, Csi } ansi_ = Ansi::None;
};

// A caller by telnet: answers the board's offers as a character-mode xterm would.
class TelnetCaller : public Caller {
public:
    TelnetCaller(LoadRun& run, asio::io_context& io, int index) : Caller(run, index), socket_(io) {}
    void start(const asio::ip::tcp::endpoint& endpoint) override;

private:
    void send(std::string bytes) override;
    void closeWire() override {
        boost::system::error_code ignored;
        socket_.close(ignored);
    }
    void readNext();
    void parse(const char* data, size_t size);

    asio::ip::tcp::socket socket_;
    std::array<char, 4096> buffer_{};
    // The place within a telnet command, kept between reads because a command may be split across
    // two of them.
    enum class Tn { Data, Iac, Verb, Sb, SbIac } tn_ = Tn::Data;
    unsigned char verb_ = 0;
    std::string sb_;
    // Bytes waiting while a write is under way. Two async_write() calls at once on one socket
    // could mix their bytes, so writing_ lets one run at a time.
    std::vector<std::string> writes_;
    bool writing_ = false;
};

// A caller by the web port: the WebSocket at /ws with the board's own origin, typed bytes sent
// as binary messages, the board's output read as it comes (UTF-8 text).
class WebCaller : public Caller {
public:
    WebCaller(LoadRun& run, asio::io_context& io, int index) : Caller(run, index), ws_(io) {}
    void start(const asio::ip::tcp::endpoint& endpoint) override;

private:
    void send(std::string bytes) override;
    void closeWire() override {
        boost::system::error_code ignored;
        boost::beast::get_lowest_layer(ws_).socket().close(ignored);
    }
    void readNext();
    void writeNext();

    boost::beast::websocket::stream<boost::beast::tcp_stream> ws_;
    boost::beast::flat_buffer buffer_;
    std::vector<std::string> writes_;
    // The message now being written. Beast reads from this string until the write ends, so new
    // bytes go to writes_ meanwhile.
    std::string inflight_;
    bool writing_ = false;
};

// The SSH side of a caller: a libssh client session on the caller's connected socket, driven
// without blocking from the event loop: key exchange, the password, a session channel with a
// pty and a shell, then the channel's bytes both ways. The board's host key is not checked:
// bbsload calls only the loopback board it is pointed at.
class SshLine {
public:
    enum class Step { Connect, Authenticate, OpenChannel, RequestPty, RequestShell, Open };

    // Takes over `descriptor`, which must be connected already and must not be closed by anyone
    // else, since libssh closes it with the session.
    SshLine(int descriptor, std::string user, std::string password)
        : session_(ssh_new()), user_(std::move(user)), password_(std::move(password)) {
        const int quiet = SSH_LOG_NOLOG;
        const bool noConfig = false;
        ssh_options_set(session_, SSH_OPTIONS_FD, &descriptor);
        ssh_options_set(session_, SSH_OPTIONS_HOST, "127.0.0.1");
        ssh_options_set(session_, SSH_OPTIONS_USER, user_.c_str());
        ssh_options_set(session_, SSH_OPTIONS_LOG_VERBOSITY, &quiet);
        // Without this libssh would read the SSH configuration files of the machine, and the load
        // could differ from one machine to another.
        ssh_options_set(session_, SSH_OPTIONS_PROCESS_CONFIG, &noConfig);
        // Calls that would wait return SSH_AGAIN instead, so one thread can serve all callers.
        ssh_set_blocking(session_, 0);
    }
    ~SshLine() {
        // The channel belongs to the session, so it is freed while the session still exists.
        if (channel_) ssh_channel_free(channel_);
        ssh_disconnect(session_);
        ssh_free(session_);
    }
    // A copy would free the same session and channel a second time.
    SshLine(const SshLine&) = delete;
    SshLine& operator=(const SshLine&) = delete;

    // One turn: the handshake moves on, the channel's bytes are appended to `received`, queued
    // bytes go out. False when the connection has failed.
    bool turn(std::string& received) {
        if (!handshake()) return false;
        // An unfinished handshake is no failure: the result is true, with nothing received and the
        // queued bytes still waiting.
        if (step_ != Step::Open) return true;
        char buffer[4096];
        // Reads until the channel is empty. Bytes libssh has already taken off the socket would
        // not wake a wait on that socket again.
        for (int got; (got = ssh_channel_read_nonblocking(channel_, buffer, sizeof buffer, 0)) > 0;)
            received.append(buffer, static_cast<size_t>(got));
        if (ssh_channel_is_eof(channel_) || !ssh_is_connected(session_)) return false;
        while (!out_.empty()) {
            const int wrote =
                ssh_channel_write(channel_, out_.data(), static_cast<uint32_t>(out_.size()));
            if (wrote == SSH_ERROR) return false;
            // The channel takes no more for now. The rest stays in out_ for a later turn: of 10
            // bytes with 6 taken, the last 4 remain.
            if (wrote <= 0) break;
            out_.erase(0, static_cast<size_t>(wrote));
        }
        return true;
    }
    // Stores the bytes without sending them; they leave in a turn() once the channel is open.
    void queue(const std::string& bytes) { out_ += bytes; }
    bool open() const { return step_ == Step::Open; }
    // True while libssh still holds bytes the socket has not taken; the caller then has to wait
    // for the socket to become writable.
    bool wantsWrite() const { return (ssh_get_status(session_) & SSH_WRITE_PENDING) != 0; }

private:
    // Moves the handshake on as far as the bytes so far allow; false when it failed.
    bool handshake() {
        // Goes through as many steps as it can in one turn. A step that gets SSH_AGAIN leaves
        // step_ as it is, and the next turn repeats the same call.
        for (;;) {
            int status = SSH_OK;
            switch (step_) {
            case Step::Connect:
                status = ssh_connect(session_);
                break;
            case Step::Authenticate:
                status = ssh_userauth_password(session_, nullptr, password_.c_str());
                // Authentication has its own result codes, so they are sorted out here.
                // SSH_AUTH_SUCCESS equals SSH_OK and passes the common checks below.
                if (status == SSH_AUTH_AGAIN) return true;
                if (status != SSH_AUTH_SUCCESS) return false;
                break;
            case Step::OpenChannel:
                // Opening may take several turns, each of which comes through here, so the channel
                // is made the first time and then reused.
                if (channel_ == nullptr) channel_ = ssh_channel_new(session_);
                status = ssh_channel_open_session(channel_);
                break;
            case Step::RequestPty:
                status = ssh_channel_request_pty_size(channel_, "xterm", 80, 24);
                break;
            case Step::RequestShell:
                status = ssh_channel_request_shell(channel_);
                break;
            case Step::Open:
                return true;
            }
            if (status == SSH_AGAIN) return true;
            if (status == SSH_ERROR) return false;
            // Steps follow the order of the enum: Connect (0) leads to Authenticate (1), and so on
            // up to Open. A new step has to be put in its place there.
            step_ = static_cast<Step>(static_cast<int>(step_) + 1);
        }
    }

    ssh_session session_;
    ssh_channel channel_ = nullptr;
    Step step_ = Step::Connect;
    std::string user_;
    std::string password_;
    std::string out_;  // bytes for the board not yet taken by libssh
};

// A caller over SSH: logged in by the SSH handshake, so its script begins at the board menu.
class SshCaller : public Caller {
public:
    SshCaller(LoadRun& run, asio::io_context& io, int index) : Caller(run, index), socket_(io) {}
    void start(const asio::ip::tcp::endpoint& endpoint) override;

private:
    void send(std::string bytes) override {
        // Before the connection is made there is no line to queue on, and scheduleTurn() does
        // nothing then either.
        if (line_) line_->queue(bytes);
        scheduleTurn();
    }
    void closeWire() override {
        boost::system::error_code ignored;
        socket_.close(ignored);
    }
    void scheduleTurn();
    void turn();

    asio::ip::tcp::socket socket_;
    // Null until the TCP connection is made.
    std::unique_ptr<SshLine> line_;
    // These three flags allow one posted turn and one wait in each direction at a time; without
    // them each turn would add more handlers.
    bool turnPosted_ = false;
    bool readWaiting_ = false;
    bool writeWaiting_ = false;
};

class LoadRun {
public:
    // The timer is built on io_, so io_ has to be declared before pacer_.
    explicit LoadRun(Options options) : options_(std::move(options)), pacer_(io_) {}
    int run();

    const Options& options() const { return options_; }
    std::string userId(int index) const {
        char id[64];
        // Numbers start at 1 and have at least four digits: with the prefix "load", index 0 is
        // load0001 and index 41 is load0042.
        std::snprintf(id, sizeof id, "%s%04d", options_.prefix.c_str(), index + 1);
        return id;
    }
    // Deals the callers out to rooms numbered from 0: with 5 rooms, caller 7 goes to room 2.
    int roomOf(int index) const { return index % options_.rooms; }
    // A seat, like a failure, ends a login and frees its place for the next caller.
    void seated() {
        ++seated_;
        startMoreLogins();
    }
    void failed() {
        ++failed_;
        startMoreLogins();
    }
    void delivered(long sequence) {
        // The number comes from text on the screen, so one outside the lines sent in this run is
        // ignored.
        if (sequence < 0 || static_cast<size_t>(sequence) >= sentAt_.size()) return;
        const auto latency = Clock::now() - sentAt_[static_cast<size_t>(sequence)];
        // One entry for each caller a line reaches: a line shown to 19 callers adds 19 latencies,
        // in microseconds.
        latenciesUs_.push_back(static_cast<float>(
            std::chrono::duration_cast<std::chrono::microseconds>(latency).count()));
    }
    bool measuring() const { return measuring_; }

private:
    void startMoreLogins();
    void waitForSeats();
    void beginMeasuring();
    void pace();
    void report();

    Options options_;
    asio::io_context io_;
    asio::steady_timer pacer_;
    std::vector<std::shared_ptr<Caller>> callers_;
    // The logins under way are started_ - seated_ - failed_, so a caller may be counted in one of
    // the last two, not in both.
    int started_ = 0, seated_ = 0, failed_ = 0;
    Clock::time_point loginStart_, measureStart_;
    bool measuring_ = false;
    // Its size is the next sequence number, and so also the count of lines sent.
    std::vector<Clock::time_point> sentAt_;  // by sequence number
    std::vector<float> latenciesUs_;
    std::vector<int> talkers_;
    size_t nextTalker_ = 0;
    // -1 stands for not measured, as vmRssKiB() returns it.
    long rssBefore_ = -1, rssSeated_ = -1, rssPeak_ = -1;
};

void TelnetCaller::start(const asio::ip::tcp::endpoint& endpoint) {
    // The handlers hold this pointer, so the caller lives as long as an operation is pending.
    auto self = std::static_pointer_cast<TelnetCaller>(shared_from_this());
    socket_.async_connect(endpoint, [self](const boost::system::error_code& ec) {
        if (ec) return self->fail();
        // Without this, Nagle's algorithm could hold back a short line until the one before it is
        // acknowledged, which would show up as latency.
        self->socket_.set_option(asio::ip::tcp::no_delay(true));
        self->connected();
        self->readNext();
    });
}

void TelnetCaller::readNext() {
    auto self = std::static_pointer_cast<TelnetCaller>(shared_from_this());
    socket_.async_read_some(asio::buffer(buffer_),
                            [self](const boost::system::error_code& ec, size_t n) {
                                if (ec) return self->fail();
                                self->parse(self->buffer_.data(), n);
                                self->advance();
                                // The chain also goes on after a failure, but then the socket is
                                // closed: the read ends in an error, fail() returns at once and no
                                // further read starts.
                                self->readNext();
                            });
}

void Caller::fail() {
    // Reads and writes may fail one after the other; the caller is counted for the first failure
    // alone.
    if (phase_ == Phase::Failed) return;
    const bool wasSeated = phase_ == Phase::Seated;
    phase_ = Phase::Failed;
    closeWire();
    // A caller lost after it was seated is already in seated_. Counting it here too would take it
    // off the logins under way twice and let too many start.
    if (!wasSeated) run_.failed();
}

void TelnetCaller::send(std::string bytes) {
    writes_.push_back(std::move(bytes));
    // The write under way picks up the new bytes when it ends, in the order they were queued.
    if (writing_) return;
    writing_ = true;
    auto self = std::static_pointer_cast<TelnetCaller>(shared_from_this());
    auto pump = std::make_shared<std::function<void()>>();
    *pump = [self, pump] {
        if (self->writes_.empty()) {
            self->writing_ = false;
            return;
        }
        // async_write() does not copy the bytes, so the handler shares ownership of the string
        // until they are sent.
        auto text = std::make_shared<std::string>(std::move(self->writes_.front()));
        self->writes_.erase(self->writes_.begin());
        asio::async_write(self->socket_, asio::buffer(*text),
                          [self, pump, text](const boost::system::error_code& ec, size_t) {
                              if (ec) {
                                  self->writing_ = false;
                                  (*pump) = nullptr;
                                  return self->fail();
                              }
                              (*pump)();
                          });
    };
    (*pump)();
}

void Caller::say(const std::string& text) {
    // Before the seat, a talk line would land in a login prompt and upset the script.
    if (phase_ == Phase::Seated) send(text + "\r\n");
}

// Splits the stream into screen text and telnet commands, one byte at a time, and answers the
// commands through send(). The text goes to screenByte().
void TelnetCaller::parse(const char* data, size_t size) {
    constexpr unsigned char IAC = 255, SB = 250, SE = 240, WILL = 251, WONT = 252, DO = 253,
                            DONT = 254;
    for (size_t i = 0; i < size; ++i) {
        const auto b = static_cast<unsigned char>(data[i]);
        switch (tn_) {
        case Tn::Data:
            if (b == IAC)
                tn_ = Tn::Iac;
            else
                screenByte(b);
            break;
        case Tn::Iac:
            // A doubled 255 is one data byte of that value, not a command.
            if (b == IAC) {
                screenByte(b);
                tn_ = Tn::Data;
            } else if (b >= WILL && b <= DONT) {
                // WILL, WONT, DO and DONT are the values 251 to 254, so the range covers the four.
                // The option byte comes next, and the verb is kept until then.
                verb_ = b;
                tn_ = Tn::Verb;
            } else if (b == SB) {
                sb_.clear();
                tn_ = Tn::Sb;
            } else
                tn_ = Tn::Data;
            break;
        case Tn::Verb: {
            // The options agreed to: 1 is echo, 3 suppress go-ahead, 24 terminal type and 31
            // window size.
            const bool wanted = b == 1 || b == 3 || b == 24 || b == 31;
            // An offer of echo, 255 251 1, gets 255 253 1 back (DO); an unknown option gets DONT.
            // WONT and DONT from the board are not answered.
            if (verb_ == WILL) send({char(IAC), char(wanted ? DO : DONT), char(b)});
            // Echo is left to the board: asked to echo itself, the caller answers WONT.
            if (verb_ == DO) send({char(IAC), char(wanted && b != 1 ? WILL : WONT), char(b)});
            // The size follows the WILL just sent: 0 80 is 80 columns and 0 24 is 24 rows, between
            // the start (255 250) and the end (255 240) of the subnegotiation.
            if (verb_ == DO && b == 31)
                send({char(IAC), char(SB), 31, 0, 80, 0, 24, char(IAC), char(SE)});
            tn_ = Tn::Data;
            break;
        }
        // Collects at most 64 bytes and drops the rest, so a long subnegotiation cannot grow the
        // buffer. The reply below looks at the first two.
        case Tn::Sb:
            if (b == IAC)
                tn_ = Tn::SbIac;
            else if (sb_.size() < 64)
                sb_ += char(b);
            break;
        case Tn::SbIac:
            if (b == SE) {
                // 24 1 asks for the terminal type (SEND); the answer is 24 0 (IS) followed by the
                // name.
                if (sb_.size() >= 2 && sb_[0] == 24 && sb_[1] == 1) {
                    send(std::string{char(IAC), char(SB), 24, 0} + "xterm" +
                         std::string{char(IAC), char(SE)});
                }
                tn_ = Tn::Data;
            } else {
                tn_ = Tn::Sb;
            }
            break;
        }
    }
}

std::string Caller::userId() const {
    return run_.userId(index_);
}

const std::string& Caller::password() const {
    return run_.options().password;
}

void SshCaller::start(const asio::ip::tcp::endpoint& endpoint) {
    auto self = std::static_pointer_cast<SshCaller>(shared_from_this());
    socket_.async_connect(endpoint, [self](const boost::system::error_code& ec) {
        if (ec) return self->fail();
        self->socket_.set_option(asio::ip::tcp::no_delay(true));
        // The copy refers to the same connection. Asio waits on its own descriptor while libssh
        // reads and writes through the copy, and each side closes its own.
        const int descriptor = ::dup(self->socket_.native_handle());  // libssh closes its own
        self->line_ = std::make_unique<SshLine>(descriptor, self->userId(), self->password());
        self->turn();
    });
}

void SshCaller::scheduleTurn() {
    // Several sends before the turn runs share that one turn.
    if (turnPosted_ || !line_) return;
    turnPosted_ = true;
    auto self = std::static_pointer_cast<SshCaller>(shared_from_this());
    // Posted, not called: send() may come from advance() inside turn(), and a direct call would
    // enter turn() a second time.
    asio::post(socket_.get_executor(), [self] {
        self->turnPosted_ = false;
        self->turn();
    });
}

// A turn of the SSH caller, then a wait for its socket (or another turn at once while bytes
// wait in it: Asio's waits are edge-triggered).
void SshCaller::turn() {
    // A posted turn or a finished wait may still arrive after the caller has failed.
    if (phase() == Phase::Failed) return;
    std::string received;
    if (!line_->turn(received)) return fail();
    // Has to come before advance(): the script finds no step for Connecting, so the menu in this
    // batch would not be answered. The phase check makes it happen once.
    if (line_->open() && phase() == Phase::Connecting) connected(Phase::BoardMenu);
    for (char byte : received) screenByte(static_cast<unsigned char>(byte));
    if (!received.empty()) advance();
    boost::system::error_code ignored;
    if (socket_.available(ignored) > 0) return scheduleTurn();
    auto self = std::static_pointer_cast<SshCaller>(shared_from_this());
    if (!readWaiting_) {
        readWaiting_ = true;
        socket_.async_wait(asio::ip::tcp::socket::wait_read,
                           [self](const boost::system::error_code& ec) {
                               self->readWaiting_ = false;
                               if (!ec) self->turn();
                           });
    }
    // Waits for room to write just while libssh has unsent bytes; a socket is writable most of the
    // time, and an unconditional wait would keep the loop turning.
    if (line_->wantsWrite() && !writeWaiting_) {
        writeWaiting_ = true;
        socket_.async_wait(asio::ip::tcp::socket::wait_write,
                           [self](const boost::system::error_code& ec) {
                               self->writeWaiting_ = false;
                               if (!ec) self->turn();
                           });
    }
}

void WebCaller::start(const asio::ip::tcp::endpoint& endpoint) {
    namespace websocket = boost::beast::websocket;
    auto self = std::static_pointer_cast<WebCaller>(shared_from_this());
    const std::string host = endpoint.address().to_string() + ":" + std::to_string(endpoint.port());
    // Sets the Origin header to the same host and port as the request, as a browser does for a
    // page the board itself served.
    ws_.set_option(websocket::stream_base::decorator([host](websocket::request_type& request) {
        request.set(boost::beast::http::field::origin, "http://" + host);
    }));
    boost::beast::get_lowest_layer(ws_).async_connect(
        endpoint, [self, host](const boost::system::error_code& ec) {
            if (ec) return self->fail();
            boost::beast::get_lowest_layer(self->ws_).socket().set_option(
                asio::ip::tcp::no_delay(true));
            // The caller counts as connected after the WebSocket handshake, not after the TCP
            // connection, since the board's text can arrive only then.
            self->ws_.async_handshake(host, "/ws", [self](const boost::system::error_code& shaken) {
                if (shaken) return self->fail();
                self->ws_.binary(true);
                self->connected();
                self->readNext();
            });
        });
}

void WebCaller::readNext() {
    auto self = std::static_pointer_cast<WebCaller>(shared_from_this());
    ws_.async_read(buffer_, [self](const boost::system::error_code& ec, size_t) {
        if (ec) return self->fail();
        const std::string text = boost::beast::buffers_to_string(self->buffer_.data());
        for (const char c : text) self->screenByte(static_cast<unsigned char>(c));
        // async_read() appends to the buffer, so without this the old text would be read again
        // with the next message.
        self->buffer_.consume(self->buffer_.size());
        self->advance();
        self->readNext();
    });
}

void WebCaller::send(std::string bytes) {
    writes_.push_back(std::move(bytes));
    if (!writing_) writeNext();
}

// What is queued goes as one message, as the page sends a burst of keys.
void WebCaller::writeNext() {
    if (writes_.empty()) {
        // Ends the chain of writes; the next send() starts a new one.
        writing_ = false;
        return;
    }
    writing_ = true;
    inflight_.clear();
    // Three sends made during one write leave together as the next message, in their order.
    for (const std::string& bytes : writes_) inflight_ += bytes;
    writes_.clear();
    auto self = std::static_pointer_cast<WebCaller>(shared_from_this());
    ws_.async_write(asio::buffer(inflight_), [self](const boost::system::error_code& ec, size_t) {
        if (ec) {
            self->writing_ = false;
            return self->fail();
        }
        self->writeNext();
    });
}

// Adds a byte to the screen text unless it belongs to an escape sequence or is a control
// character.
void Caller::screenByte(unsigned char b) {
    if (ansi_ == Ansi::Esc) {
        // ESC and "[" open a sequence of any length. With any other byte the sequence ends here,
        // and that byte is dropped too.
        ansi_ = b == '[' ? Ansi::Csi : Ansi::None;
        return;
    }
    if (ansi_ == Ansi::Csi) {
        // A byte from 0x40 to 0x7E ends the sequence: in ESC [ 1 ; 3 3 m the digits and the
        // semicolon are passed over and the "m" is the last byte dropped.
        if (b >= 0x40 && b <= 0x7E) ansi_ = Ansi::None;
        return;
    }
    if (b == 0x1B) {
        ansi_ = Ansi::Esc;
        return;
    }
    // Line feeds stay because advance() cuts the text at them; carriage returns go. Bytes from 128
    // up, as in UTF-8, are kept.
    if (b >= 32 || b == '\n') screen_ += char(b);
}

// Moves the script on when its next prompt is on the screen; when seated, times every talk
// marker "~L<sequence>~" that arrives.
void Caller::advance() {
    struct Step {
        Phase phase;
        const char* prompt;
        Phase next;
    };
    // The two menus differ in the capital Y, and the search is case-sensitive, so the prompts must
    // match the board's text exactly.
    static const Step SCRIPT[] = {
        {Phase::UserId, "User-ID (or NEW): ", Phase::Password},
        {Phase::Password, "Password: ", Phase::BoardMenu},
        {Phase::BoardMenu, "Your choice: ", Phase::GameMenu},
        {Phase::GameMenu, "your choice: ", Phase::Joining},
        {Phase::Joining, "You are in room", Phase::Seated},
    };
    // One batch may hold more than one prompt, so the script is tried again until no step moves.
    for (bool moved = true; moved;) {
        moved = false;
        for (const Step& step : SCRIPT) {
            if (phase_ != step.phase) continue;
            const size_t at = screen_.find(step.prompt);
            // The prompt may have come in part, such as "Passw". The text stays, and the search is
            // repeated when more arrives.
            if (at == std::string::npos) break;
            // Removes the text up to the end of the prompt, so a later step cannot match something
            // shown earlier.
            screen_.erase(0, at + std::strlen(step.prompt));
            phase_ = step.next;
            moved = true;
            if (step.phase == Phase::UserId) send(run_.userId(index_) + "\r\n");
            if (step.phase == Phase::Password) send(run_.options().password + "\r\n");
            if (step.phase == Phase::BoardMenu) send("1\r\n");
            if (step.phase == Phase::GameMenu) send(std::to_string(run_.roomOf(index_)) + "\r\n");
            // The caller counts as seated when the board confirms the room, not when the room
            // number is sent.
            if (step.phase == Phase::Joining) run_.seated();
            break;
        }
    }
    if (phase_ == Phase::Seated) {
        size_t at;
        while ((at = screen_.find("~L")) != std::string::npos) {
            // In "hello room ~L42~" `at` is the first "~", the digits start two further on, and
            // this finds the closing "~". atol() stops there and gives 42.
            const size_t end = screen_.find('~', at + 2);
            // The end of the marker has not arrived yet; it is completed by a later batch.
            if (end == std::string::npos) break;
            if (run_.measuring()) run_.delivered(std::atol(screen_.c_str() + at + 2));
            screen_.erase(0, end + 1);
        }
        // Drops the finished lines and keeps the last, unfinished one, which may hold the start of
        // a marker.
        const size_t lastLine = screen_.rfind('\n');
        if (lastLine != std::string::npos) screen_.erase(0, lastLine + 1);
    }
    // Bounds the text when a prompt or a line end does not come: beyond 16384 bytes the last 4096
    // are kept, enough for a prompt that has partly arrived.
    if (screen_.size() > 16384) screen_.erase(0, screen_.size() - 4096);
}

int LoadRun::run() {
    // Read before the first caller connects, as the baseline for the memory per caller.
    rssBefore_ = vmRssKiB(options_.pid);
    const asio::ip::tcp::endpoint endpoint(asio::ip::make_address(options_.address),
                                           static_cast<unsigned short>(options_.port));
    for (int i = 0; i < options_.callers; ++i) {
        if (options_.web)
            callers_.push_back(std::make_shared<WebCaller>(*this, io_, i));
        else if (options_.ssh)
            callers_.push_back(std::make_shared<SshCaller>(*this, io_, i));
        else
            callers_.push_back(std::make_shared<TelnetCaller>(*this, io_, i));
    }
    // At least one caller talks, even when the share rounds down to 0.
    const int talkers = std::max(1, static_cast<int>(options_.callers * options_.talkShare));
    // Spreads the talkers over the callers: 50 talkers among 100 callers are the indexes 0, 2, 4
    // up to 98, which with 5 rooms puts talkers in each room.
    for (int i = 0; i < talkers; ++i) talkers_.push_back(i * options_.callers / talkers);
    loginStart_ = Clock::now();
    std::printf("bbsload: %d %s callers in %d rooms against %s:%d\n", options_.callers,
                options_.web ? "web" : (options_.ssh ? "SSH" : "telnet"), options_.rooms,
                options_.address.c_str(), options_.port);
    std::fflush(stdout);
    startMoreLogins();
    waitForSeats();
    // Logins, talk and timers all run on this thread until pace() stops the loop, so the counters
    // and vectors need no locks.
    io_.run();
    report();
    return seated_ == options_.callers ? 0 : 1;
}

void LoadRun::startMoreLogins() {
    const asio::ip::tcp::endpoint endpoint(asio::ip::make_address(options_.address),
                                           static_cast<unsigned short>(options_.port));
    // With a limit of 32, and 40 callers started, 10 seated and 2 failed, 28 are logging in, so 4
    // more start. Their connections complete later, from the event loop.
    while (started_ < options_.callers && started_ - seated_ - failed_ < options_.loginsAtOnce) {
        callers_[static_cast<size_t>(started_++)]->start(endpoint);
    }
}

void LoadRun::waitForSeats() {
    // Looks every 200 ms. The same timer paces the talk afterwards, which works because the two
    // phases do not overlap.
    pacer_.expires_after(std::chrono::milliseconds(200));
    pacer_.async_wait([this](const boost::system::error_code&) {
        const auto waited = Clock::now() - loginStart_;
        // Goes on waiting while some caller is neither seated nor failed and there is time left.
        if (seated_ + failed_ < options_.callers &&
            waited < std::chrono::seconds(options_.loginTimeout)) {
            return waitForSeats();
        }
        const double seconds = std::chrono::duration<double>(waited).count();
        std::printf("seated %d of %d callers in %.1f s (%d failed)\n", seated_, options_.callers,
                    seconds, failed_);
        std::fflush(stdout);
        rssSeated_ = vmRssKiB(options_.pid);
        beginMeasuring();
    });
}

void LoadRun::beginMeasuring() {
    // Markers seen before this are removed from the screen text without being timed.
    measuring_ = true;
    measureStart_ = Clock::now();
    pace();
}

// Sends the lines due by now, from the talkers in turn; every 10 ms.
void LoadRun::pace() {
    const double elapsed = std::chrono::duration<double>(Clock::now() - measureStart_).count();
    if (elapsed >= options_.seconds) {
        // Let the last lines arrive, then stop.
        pacer_.expires_after(std::chrono::milliseconds(500));
        // Callers still have reads pending, so run() would not return by itself; stop() ends it.
        pacer_.async_wait([this](const boost::system::error_code&) { io_.stop(); });
        return;
    }
    // Counted from the start of the phase, not from the last tick, so a late tick catches up: at
    // 100 lines per second, 2.5 s in, 250 lines are due, and with 247 sent three go out.
    const auto due = static_cast<size_t>(elapsed * options_.linesPerSecond);
    while (sentAt_.size() < due) {
        // The talkers take turns, starting again from the first after the last.
        const int talker = talkers_[nextTalker_++ % talkers_.size()];
        Caller& caller = *callers_[static_cast<size_t>(talker)];
        if (caller.phase() != Caller::Phase::Seated) continue;
        const long sequence = static_cast<long>(sentAt_.size());
        // Stored before the line is sent, so that the sequence number is known to delivered() when
        // the line arrives.
        sentAt_.push_back(Clock::now());
        // Every fourth line is a guess at the answer; to the room it is talk all the same.
        caller.say((sequence % 4 == 0 ? "paris ~L" : "hello room ~L") + std::to_string(sequence) +
                   "~");
    }
    // Sampled at each tick; a peak between two ticks is not seen.
    rssPeak_ = std::max(rssPeak_, vmRssKiB(options_.pid));
    pacer_.expires_after(std::chrono::milliseconds(10));
    pacer_.async_wait([this](const boost::system::error_code&) { pace(); });
}

// Takes `values` by reference and reorders them, which is harmless here as their order carries no
// meaning. The result is in milliseconds, or 0 when nothing was timed.
double percentile(std::vector<float>& values, double p) {
    if (values.empty()) return 0;
    // With 200 values, p = 0.50 gives index 100. p = 1.0 would give 200, past the end, and is held
    // at 199, the largest value.
    const size_t k =
        std::min(values.size() - 1, static_cast<size_t>(p * static_cast<double>(values.size())));
    // Puts the value of rank k in its place without sorting the whole vector.
    std::nth_element(values.begin(), values.begin() + static_cast<long>(k), values.end());
    return values[k] / 1000.0;
}

void LoadRun::report() {
    const double seconds = options_.seconds;  // the sending period; the drain after it not counted
    std::printf("lines sent: %zu in %.1f s = %.1f lines/s\n", sentAt_.size(), seconds,
                static_cast<double>(sentAt_.size()) / seconds);
    std::printf("deliveries timed: %zu = %.0f per second\n", latenciesUs_.size(),
                static_cast<double>(latenciesUs_.size()) / seconds);
    std::printf("delivery latency ms: p50 %.2f  p90 %.2f  p99 %.2f  max %.2f\n",
                percentile(latenciesUs_, 0.50), percentile(latenciesUs_, 0.90),
                percentile(latenciesUs_, 0.99), percentile(latenciesUs_, 1.0));
    if (options_.pid > 0) {
        std::printf("board VmRSS KiB: before %ld, seated %ld, peak under load %ld\n", rssBefore_,
                    rssSeated_, rssPeak_);
        // Needs a caller to divide by and a valid baseline. With 20000 KiB before, 28000 KiB at
        // the highest reading and 100 seated, it prints 80.0 KiB.
        if (seated_ > 0 && rssBefore_ > 0) {
            std::printf("per caller: %.1f KiB (seated - before) / callers\n",
                        static_cast<double>(std::max(rssSeated_, rssPeak_) - rssBefore_) / seated_);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!parseOptions(argc, argv, options)) {
        std::fputs(USAGE, stderr);
        // Status 2 means the options were refused; run() returns 1 when some caller was not
        // seated.
        return 2;
    }
    LoadRun run(options);
    return run.run();
}
