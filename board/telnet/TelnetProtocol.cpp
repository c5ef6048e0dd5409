// Telnet negotiation for a caller's connection: libtelnet does the parsing and the RFC 1143
// option state machine (so a request for a state already in force is never answered); this
// file decides which options the board wants and what their answers mean.
#include "board/telnet/TelnetProtocol.h"

#include <libtelnet.h>

#include <utility>

namespace server {
namespace {

// Options the board performs (us) or lets the caller perform (him). Every option missing here
// (NEW-ENVIRON, CHARSET, COMPRESS2, ...) is refused by libtelnet with DONT/WONT.
const telnet_telopt_t OPTION_TABLE[] = {
    {TELNET_TELOPT_ECHO, TELNET_WILL, TELNET_DONT}, {TELNET_TELOPT_SGA, TELNET_WILL, TELNET_DO},
    {TELNET_TELOPT_NAWS, TELNET_WONT, TELNET_DO},   {TELNET_TELOPT_TTYPE, TELNET_WONT, TELNET_DO},
    {TELNET_TELOPT_BINARY, TELNET_WILL, TELNET_DO}, {-1, 0, 0},
};

struct Offer {
    unsigned char command;  // TELNET_WILL or TELNET_DO
    unsigned char option;
};

constexpr Offer OFFERS[] = {
    {TELNET_WILL, TELNET_TELOPT_ECHO}, {TELNET_WILL, TELNET_TELOPT_SGA},
    {TELNET_DO, TELNET_TELOPT_SGA},    {TELNET_DO, TELNET_TELOPT_NAWS},
    {TELNET_DO, TELNET_TELOPT_TTYPE},
};

constexpr size_t MAX_TERMINAL_TYPE = 40;

}  // namespace

TelnetProtocol::TelnetProtocol(Listener& listener) : listener_(listener) {
    telnet_ = telnet_init(OPTION_TABLE, &TelnetProtocol::onEvent, 0, this);
}

TelnetProtocol::~TelnetProtocol() {
    if (telnet_) telnet_free(telnet_);
}

void TelnetProtocol::start() {
    echo_ = sgaOurs_ = sgaTheirs_ = naws_ = ttype_ = State::Asked;
    for (const Offer& offer : OFFERS) telnet_negotiate(telnet_, offer.command, offer.option);
}

void TelnetProtocol::receive(std::string_view bytes) {
    if (failed() || !scanAhead(bytes)) return;
    if (!clientSpoke_) judgeRawClient(bytes);
    telnet_recv(telnet_, bytes.data(), bytes.size());
    if (refusalNoted_) {
        fallBackToLineMode();
        listener_.telnetChanged();
    }
}

void TelnetProtocol::send(std::string_view data) {
    if (!data.empty()) telnet_send(telnet_, data.data(), data.size());
}

bool TelnetProtocol::settled() const {
    for (State s : {echo_, sgaOurs_, sgaTheirs_, naws_, ttype_}) {
        if (s == State::Asked) return false;
    }
    return !ttypeRequested_;
}

bool TelnetProtocol::characterMode() const {
    return echo_ == State::On && (sgaOurs_ == State::On || sgaTheirs_ == State::On);
}

TerminalInfo TelnetProtocol::terminalInfo() const {
    TerminalInfo info;
    info.type = terminalType_;
    info.width = width_;
    info.height = height_;
    if (clientSpoke_) {
        info.mode = characterMode() ? InputMode::Character : InputMode::Line;
    } else {
        info.mode = rawMode_;
    }
    return info;
}

// Called before the bytes are parsed, so that a change of mode is reported before the input it
// applies to. A cooked terminal (netcat) sends each line whole with its end; a raw one (socat
// raw, a terminal program's raw mode) sends keys as they are typed.
void TelnetProtocol::judgeRawClient(std::string_view bytes) {
    if (bytes.empty() || rawMode_ == InputMode::Character) return;
    if (bytes.find_first_of("\r\n") != std::string_view::npos) return;
    rawMode_ = InputMode::Character;
    listener_.telnetChanged();
}

void TelnetProtocol::fail(std::string reason) {
    if (failure_.empty()) failure_ = std::move(reason);
}

// Scans the bytes the way libtelnet will parse them. It stops a subnegotiation past the bound
// (libtelnet would buffer up to 16 KiB) and a COMPRESS2 start marker (which would switch
// libtelnet to inflating the input although the board refused compression), and it notes the
// refusals of the board's own offers, which libtelnet settles silently.
bool TelnetProtocol::scanAhead(std::string_view bytes) {
    refusalNoted_ = false;
    for (char c : bytes) {
        if (!scanByte(static_cast<unsigned char>(c))) return false;
    }
    return true;
}

bool TelnetProtocol::scanByte(unsigned char b) {
    switch (scan_) {
    case Scan::Data:
        if (b == TELNET_IAC) scan_ = Scan::Iac;
        break;
    case Scan::Iac:
        if (b != TELNET_IAC) clientSpoke_ = true;  // a command, not an escaped data byte
        if (b == TELNET_WILL || b == TELNET_WONT || b == TELNET_DO || b == TELNET_DONT) {
            scanVerb_ = b;
            scan_ = Scan::Option;
        } else {
            scan_ = (b == TELNET_SB) ? Scan::SbOption : Scan::Data;
        }
        break;
    case Scan::Option:
        noteRefusal(scanVerb_, b);
        scan_ = Scan::Data;
        break;
    case Scan::SbOption:
        if (b == TELNET_TELOPT_COMPRESS2) {
            fail("compression forced after it was refused");
            return false;
        }
        sbLength_ = 0;
        scan_ = Scan::Sb;
        break;
    case Scan::Sb:
        if (b == TELNET_IAC) {
            scan_ = Scan::SbIac;
        } else if (++sbLength_ > MAX_SUBNEGOTIATION) {
            fail("subnegotiation too long");
            return false;
        }
        break;
    case Scan::SbIac:
        if (b == TELNET_IAC) {
            scan_ = Scan::Sb;
            if (++sbLength_ > MAX_SUBNEGOTIATION) {
                fail("subnegotiation too long");
                return false;
            }
        } else if (b == TELNET_SE) {
            scan_ = Scan::Data;
        } else {
            scan_ = Scan::Iac;  // the subnegotiation was cut short by a command
            return scanByte(b);
        }
        break;
    }
    return true;
}

void TelnetProtocol::noteRefusal(unsigned char verb, unsigned char option) {
    auto refuse = [this](State& state) {
        if (state == State::Asked) {
            state = State::Refused;
            refusalNoted_ = true;
        }
    };
    if (verb == TELNET_DONT && option == TELNET_TELOPT_ECHO) refuse(echo_);
    if (verb == TELNET_DONT && option == TELNET_TELOPT_SGA) refuse(sgaOurs_);
    if (verb == TELNET_WONT && option == TELNET_TELOPT_SGA) refuse(sgaTheirs_);
    if (verb == TELNET_WONT && option == TELNET_TELOPT_NAWS) refuse(naws_);
    if (verb == TELNET_WONT && option == TELNET_TELOPT_TTYPE) refuse(ttype_);
}

void TelnetProtocol::onEvent(telnet_t*, telnet_event_t* event, void* self) {
    static_cast<TelnetProtocol*>(self)->handle(*event);
}

void TelnetProtocol::handle(const telnet_event_t& event) {
    switch (event.type) {
    case TELNET_EV_DATA:
        if (!failed()) listener_.telnetData({event.data.buffer, event.data.size});
        break;
    case TELNET_EV_SEND:
        listener_.telnetWire({event.data.buffer, event.data.size});
        break;
    case TELNET_EV_DO:
        optionChanged(event.neg.telopt, true, true);
        break;
    case TELNET_EV_DONT:
        optionChanged(event.neg.telopt, true, false);
        break;
    case TELNET_EV_WILL:
        optionChanged(event.neg.telopt, false, true);
        break;
    case TELNET_EV_WONT:
        optionChanged(event.neg.telopt, false, false);
        break;
    case TELNET_EV_SUBNEGOTIATION:
        subnegotiation(event.sub.telopt, {event.sub.buffer, event.sub.size});
        break;
    case TELNET_EV_TTYPE:
        if (event.ttype.cmd == TELNET_TTYPE_IS) terminalTypeIs(event.ttype.name);
        break;
    case TELNET_EV_IAC:
        // Erase-character and erase-line from a line-mode client are the editor's keys.
        if (event.iac.cmd == TELNET_EC) listener_.telnetData("\b");
        if (event.iac.cmd == TELNET_EL) listener_.telnetData("\x15");
        break;
    case TELNET_EV_COMPRESS:
        fail("compression forced after it was refused");
        break;
    case TELNET_EV_ERROR:
        fail(event.error.msg ? event.error.msg : "telnet protocol error");
        break;
    default:
        break;  // warnings, ZMP, ENVIRON, MSSP: nothing the board uses
    }
}

void TelnetProtocol::optionChanged(unsigned char option, bool ours, bool enabled) {
    const State now = enabled ? State::On : State::Refused;
    if (ours && option == TELNET_TELOPT_ECHO) echo_ = now;
    if (ours && option == TELNET_TELOPT_SGA) sgaOurs_ = now;
    if (!ours && option == TELNET_TELOPT_SGA) sgaTheirs_ = now;
    if (!ours && option == TELNET_TELOPT_NAWS) {
        naws_ = now;
        if (!enabled) width_ = DEFAULT_WIDTH, height_ = DEFAULT_HEIGHT;
    }
    if (!ours && option == TELNET_TELOPT_TTYPE) {
        ttype_ = now;
        if (enabled && terminalType_.empty()) {
            ttypeRequested_ = true;
            telnet_ttype_send(telnet_);
        } else if (!enabled) {
            ttypeRequested_ = false;
        }
    }
    fallBackToLineMode();
    listener_.telnetChanged();
}

// A caller that refuses go-ahead suppression both ways gets line mode; if it accepted our echo,
// the echo is withdrawn so its own local echo comes back.
void TelnetProtocol::fallBackToLineMode() {
    if (echo_ == State::On && sgaOurs_ == State::Refused && sgaTheirs_ == State::Refused) {
        echo_ = State::Off;
        telnet_negotiate(telnet_, TELNET_WONT, TELNET_TELOPT_ECHO);
    }
}

void TelnetProtocol::subnegotiation(unsigned char option, std::string_view data) {
    if (option != TELNET_TELOPT_NAWS) return;
    if (data.size() == 4) {
        const auto byteAt = [&](size_t i) { return static_cast<unsigned char>(data[i]); };
        width_ = (byteAt(0) << 8) | byteAt(1);
        height_ = (byteAt(2) << 8) | byteAt(3);
        if (width_ == 0) width_ = DEFAULT_WIDTH;
        if (height_ == 0) height_ = DEFAULT_HEIGHT;
    } else {
        width_ = DEFAULT_WIDTH;
        height_ = DEFAULT_HEIGHT;
    }
    listener_.telnetChanged();
}

void TelnetProtocol::terminalTypeIs(const char* name) {
    ttypeRequested_ = false;
    std::string type;
    for (const char* p = name ? name : ""; *p && type.size() < MAX_TERMINAL_TYPE; ++p) {
        const auto c = static_cast<unsigned char>(*p);
        if (c >= 32 && c < 127) type += static_cast<char>(c);
    }
    terminalType_ = type;
    listener_.telnetChanged();
}

}  // namespace server
