// The caller's terminal: wires the telnet protocol to the charset conversion and line editor.
#include "platform/server/CallerTerminal.h"

#include <algorithm>

namespace server {

CallerTerminal::CallerTerminal(Owner& owner, Charset defaultCharset)
    : owner_(owner), telnet_(*this), charset_(defaultCharset) {
    editor_.setEcho(LineEditor::Echo::None);
}

void CallerTerminal::start() {
    telnet_.start();
}

void CallerTerminal::openInput() {
    if (inputOpen_) return;
    inputOpen_ = true;
    applyMode();
    std::string held;
    held.swap(held_);
    edit(held);
}

void CallerTerminal::receive(std::string_view bytes) {
    telnet_.receive(bytes);
}

void CallerTerminal::telnetWire(std::string_view bytes) {
    owner_.terminalWire(bytes);
}

void CallerTerminal::telnetData(std::string_view bytes) {
    typedBytes_ += bytes.size();
    std::string cp437;
    decoder_.decode(bytes, charset_, cp437);
    if (!inputOpen_) {
        const size_t room = MAX_HELD_INPUT - held_.size();
        held_.append(cp437, 0, std::min(room, cp437.size()));
        return;
    }
    edit(cp437);
}

void CallerTerminal::edit(std::string_view cp437) {
    std::string line;
    while (!cp437.empty()) {
        std::string echo;
        bool lineDone = false;
        const size_t used = editor_.feed(cp437, echo, lineDone, line);
        cp437.remove_prefix(used);
        if (!echo.empty()) sendRaw(encodeEcho(echo));
        if (lineDone) {
            owner_.terminalLine(std::move(line));
            if (telnet_.failed()) return;
        }
    }
}

std::string CallerTerminal::encodeEcho(std::string_view cp437) const {
    std::string out;
    OutputEncoder::encodeChars(cp437, charset_, out);
    return out;
}

void CallerTerminal::telnetChanged() {
    if (!charsetChosen_ && !telnet_.terminalType().empty()) {
        const Charset implied = charsetForTerminalType(telnet_.terminalType(), charset_);
        if (implied != charset_) {
            charset_ = implied;
            decoder_.reset();
        }
    }
    applyMode();
    owner_.terminalChanged();
}

void CallerTerminal::applyMode() {
    if (!inputOpen_) return;
    editor_.setEcho(telnet_.characterMode() ? wantedEcho_ : LineEditor::Echo::None);
}

void CallerTerminal::setEcho(LineEditor::Echo echo) {
    wantedEcho_ = echo;
    applyMode();
}

void CallerTerminal::chooseCharset(Charset charset) {
    charsetChosen_ = true;
    charset_ = charset;
    decoder_.reset();
}

void CallerTerminal::show(std::string_view cp437) {
    if (cp437.empty()) return;
    const bool redraw = characterMode() && editor_.hasPartialLine();
    std::string out;
    if (redraw) out += "\r\x1b[K";
    encoder_.encode(cp437, charset_, out);
    if (redraw) {
        const char last = cp437.back();
        if (last != '\r' && last != '\n') out += "\r\n";
        std::string partial;
        if (mark_) partial += mark_;
        partial += editor_.visibleLine();
        OutputEncoder::encodeChars(partial, charset_, out);
    }
    sendRaw(out);
}

void CallerTerminal::sendRaw(std::string_view bytes) {
    telnet_.send(bytes);
}

}  // namespace server
