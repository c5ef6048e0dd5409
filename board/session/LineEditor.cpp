// The line editor: turns a stream of CP437 bytes into edited, filtered input lines with echo.
#include "board/session/LineEditor.h"

namespace server {
namespace {

constexpr unsigned char CR = '\r';
constexpr unsigned char LF = '\n';
constexpr unsigned char NUL = 0;
constexpr unsigned char BS = 0x08;
constexpr unsigned char DEL = 0x7F;
constexpr unsigned char CTRL_U = 0x15;
constexpr unsigned char ESC = 0x1B;
constexpr char BELL = 0x07;

}  // namespace

bool isPrintableCp437(unsigned char byte) {
    // Leaves out the control codes, DEL (127) and 255, the no-break space of CP437.
    return (byte >= 32 && byte <= 126) || (byte >= 128 && byte <= 254);
}

// Runs one byte through the escape-sequence state, which lasts across feed calls. True means the
// byte belongs to a sequence and is gone; false means feed must treat it as ordinary input,
// perhaps after a sequence was broken off.
bool LineEditor::swallowEscapeByte(unsigned char byte) {
    switch (escape_) {
    case Escape::None:
        return false;
    case Escape::Esc:
        if (byte == '[') {
            escape_ = Escape::Csi;
            escapeLength_ = 0;
            return true;
        }
        if (byte == 'O') {
            escape_ = Escape::Ss3;
            return true;
        }
        if (byte == ESC) return true;
        if (byte == ']' || byte == 'P' || byte == 'X' || byte == '^' || byte == '_') {
            escape_ = Escape::String;  // OSC, DCS, SOS, PM, APC: up to BEL or ESC backslash
            escapeLength_ = 0;
            return true;
        }
        escape_ = Escape::None;
        // A control such as CR yields false here, so Enter pressed after a lone ESC still ends the
        // line.
        return byte >= 0x20 && byte < 0x7F;  // ESC + one character (Alt-key); controls count
    case Escape::Ss3:
        escape_ = Escape::None;
        return byte >= 0x40 && byte <= 0x7E;
    case Escape::String:
        if (byte == CR || byte == LF) {
            escape_ = Escape::None;  // a line end is never part of a string someone typed
            return false;
        }
        // The length cap keeps an unterminated string from swallowing input without end.
        if (byte == 0x07 || ++escapeLength_ > MAX_STRING) {
            escape_ = Escape::None;
        } else if (byte == ESC) {
            escape_ = Escape::StringEsc;
        }
        return true;
    case Escape::StringEsc:
        escape_ = byte == '\\' ? Escape::None : Escape::String;
        return true;
    case Escape::Csi:
        if (byte >= 0x40 && byte <= 0x7E) {
            escape_ = Escape::None;
            return true;
        }
        if (byte >= 0x20 && byte <= 0x3F) {
            if (++escapeLength_ > MAX_ESCAPE) escape_ = Escape::None;
            return true;
        }
        // A byte that can't belong to the sequence ends it and is handled as input; an ESC thus
        // begins a new sequence in feed.
        escape_ = Escape::None;
        return false;
    }
    return false;
}

void LineEditor::echoErase(std::string& echo, size_t count) const {
    if (echo_ == Echo::None) return;
    // Steps back, overwrites with a space and steps back again; masked characters take one column
    // each too.
    for (size_t i = 0; i < count; ++i) echo += "\b \b";
}

void LineEditor::erase(std::string& echo) {
    if (line_.empty()) return;
    line_.pop_back();
    // There is room again, so the next overflow may ring once more.
    rangBell_ = false;
    echoErase(echo, 1);
}

void LineEditor::append(unsigned char byte, std::string& echo) {
    // A full line drops further bytes and rings only for the first of them, until something is
    // erased or the line is cleared.
    if (line_.size() >= MAX_LINE) {
        if (!rangBell_ && echo_ != Echo::None) echo += BELL;
        rangBell_ = true;
        return;
    }
    line_ += static_cast<char>(byte);
    if (echo_ == Echo::Plain) echo += static_cast<char>(byte);
    if (echo_ == Echo::Masked) echo += '*';
}

// Stops after the first completed line and returns the bytes used, so the caller can act on that
// line, perhaps changing the echo, before the rest is edited.
size_t LineEditor::feed(std::string_view bytes, std::string& echo, bool& lineDone,
                        std::string& line) {
    lineDone = false;
    for (size_t i = 0; i < bytes.size(); ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        if (afterCr_) {
            afterCr_ = false;
            // CR LF and CR NUL count as one Enter, even when the second byte arrives in a later
            // call.
            if (byte == LF || byte == NUL) continue;
        }
        if (swallowEscapeByte(byte)) continue;
        if (byte == CR || byte == LF) {
            afterCr_ = (byte == CR);
            if (echo_ != Echo::None) echo += "\r\n";
            line = std::move(line_);
            // A moved-from string has no guaranteed content, so it is emptied before the next
            // line.
            clearLine();
            lineDone = true;
            return i + 1;
        }
        if (byte == BS || byte == DEL) {
            erase(echo);
        } else if (byte == CTRL_U) {
            // Must precede clearLine, which would reduce the count to zero.
            echoErase(echo, line_.size());
            clearLine();
        } else if (byte == ESC) {
            escape_ = Escape::Esc;
        } else if (isPrintableCp437(byte)) {
            append(byte, echo);
        }
    }
    return bytes.size();
}

std::string LineEditor::visibleLine() const {
    switch (echo_) {
    case Echo::Plain:
        return line_;
    case Echo::Masked:
        return std::string(line_.size(), '*');
    case Echo::None:
        return {};
    }
    return {};
}

void LineEditor::clearLine() {
    line_.clear();
    rangBell_ = false;
}

}  // namespace server
