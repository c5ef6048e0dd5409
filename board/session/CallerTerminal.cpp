// The caller's terminal: the charset conversion and the line editor, with the echo that the
// terminal's input mode calls for, and the input it holds until the owner takes it.
#include "board/session/CallerTerminal.h"

namespace server {

CallerTerminal::CallerTerminal(Owner& owner, Charset defaultCharset, EncodedTextCache* shared)
    : owner_(owner), cache_(shared ? *shared : ownCache_), charset_(defaultCharset) {
    editor_.setEcho(LineEditor::Echo::None);
}

void CallerTerminal::openInput() {
    if (inputOpen_) return;
    inputOpen_ = true;
    applyMode();
    edit();
}

// Decoding never makes more bytes than it reads (a character ends on its last byte), so what it
// folds away is taken at once; so is what overflows the input held before openInput().
void CallerTerminal::receive(std::string_view bytes) {
    typedBytes_ += bytes.size();
    const size_t before = unread_.size();
    decoder_.decode(bytes, charset_, unread_);
    size_t dropped = bytes.size() - (unread_.size() - before);
    if (!inputOpen_ && unread_.size() > MAX_HELD_INPUT) {
        dropped += unread_.size() - MAX_HELD_INPUT;
        unread_.resize(MAX_HELD_INPUT);
    }
    if (dropped > 0) owner_.terminalTaken(dropped);
    edit();
}

void CallerTerminal::resumeInput() {
    if (lineWaiting_) {
        if (!owner_.terminalLineAllowed()) return;
        lineWaiting_ = false;
        owner_.terminalLine(std::move(waitingLine_));
        waitingLine_.clear();
    }
    edit();
}

// Edits what is unread, line by line, until all of it is taken or a line has to wait.
void CallerTerminal::edit() {
    while (inputOpen_ && !lineWaiting_ && !unread_.empty()) {
        std::string echo;
        std::string line;
        bool lineDone = false;
        const size_t used = editor_.feed(unread_, echo, lineDone, line);
        unread_.erase(0, used);
        owner_.terminalTaken(used);
        if (!echo.empty()) {
            std::string out;
            OutputEncoder::encodeChars(echo, charset_, out);
            owner_.terminalWire(std::move(out));
        }
        if (lineDone) offer(std::move(line));
    }
}

void CallerTerminal::offer(std::string line) {
    if (owner_.terminalLineAllowed()) {
        owner_.terminalLine(std::move(line));
        return;
    }
    waitingLine_ = std::move(line);
    lineWaiting_ = true;
}

void CallerTerminal::setTerminal(const TerminalInfo& info) {
    if (!charsetChosen_ && !info.type.empty() && info.type != terminalType_) {
        const Charset implied = charsetForTerminalType(info.type, charset_);
        if (implied != charset_) {
            charset_ = implied;
            decoder_.reset();
        }
    }
    terminalType_ = info.type;
    mode_ = info.mode;
    applyMode();
}

void CallerTerminal::applyMode() {
    if (!inputOpen_) return;
    editor_.setEcho(characterMode() ? wantedEcho_ : LineEditor::Echo::None);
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

// The text itself goes out as the shared encoding; a redraw of a partly typed line around it is
// this terminal's own.
void CallerTerminal::show(std::string_view cp437) {
    if (cp437.empty()) return;
    const bool redraw = characterMode() && editor_.hasPartialLine();
    if (redraw) owner_.terminalWire("\r\x1b[K");
    owner_.terminalShared(cache_.encoded(cp437, charset_, encoder_.afterCr()));
    encoder_.passOver(cp437);
    if (redraw) {
        std::string out;
        const char last = cp437.back();
        if (last != '\r' && last != '\n') out += "\r\n";
        std::string partial;
        if (mark_) partial += mark_;
        partial += editor_.visibleLine();
        OutputEncoder::encodeChars(partial, charset_, out);
        owner_.terminalWire(std::move(out));
    }
}

}  // namespace server
