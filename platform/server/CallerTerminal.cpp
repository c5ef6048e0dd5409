// The caller's terminal: the charset conversion and the line editor, with the echo that the
// terminal's input mode calls for.
#include "platform/server/CallerTerminal.h"

#include <algorithm>

namespace server {

// Stands between a caller's raw bytes and the board's CP437 text. Typed bytes are decoded, held
// until openInput(), then run through the line editor, which yields echo and finished lines for
// the owner. Board text goes the other way through the encoding cache, the shared one if given.
// Both directions use the same charset.
CallerTerminal::CallerTerminal(Owner& owner, Charset defaultCharset, EncodedTextCache* shared)
    : owner_(owner), cache_(shared ? *shared : ownCache_), charset_(defaultCharset) {
    editor_.setEcho(LineEditor::Echo::None);
}

void CallerTerminal::openInput() {
    if (inputOpen_) return;
    // Set before applyMode(), which does nothing while input is closed.
    inputOpen_ = true;
    applyMode();
    std::string held;
    // The held text moves to a local first, because edit() calls the owner while still reading it.
    held.swap(held_);
    edit(held);
}

void CallerTerminal::receive(std::string_view bytes) {
    typedBytes_ += bytes.size();
    std::string cp437;
    decoder_.decode(bytes, charset_, cp437);
    if (!inputOpen_) {
        // Held text never exceeds the limit, so this cannot wrap. With 1000 bytes held and 100
        // arriving, 24 are kept and the rest dropped.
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
        if (!echo.empty()) {
            std::string out;
            OutputEncoder::encodeChars(echo, charset_, out);
            owner_.terminalWire(std::move(out));
        }
        // Handed over after its echo is sent, so the owner's reply follows the typed text. Bytes
        // after the line are fed only once the owner returns, under any echo mode or charset it
        // has just set.
        if (lineDone) owner_.terminalLine(std::move(line));
    }
}

void CallerTerminal::setTerminal(const TerminalInfo& info) {
    // Only a newly reported type is considered, so a repeated report leaves the charset alone.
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
    // In line mode the wanted echo is merely remembered, and takes effect if the terminal changes
    // to character mode.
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
    // afterCr() tells how the previously shown text ended, so it must be read before passOver()
    // moves that state past this text.
    owner_.terminalShared(cache_.encoded(cp437, charset_, encoder_.afterCr()));
    encoder_.passOver(cp437);
    if (redraw) {
        std::string out;
        const char last = cp437.back();
        // Text ending mid-line, such as "Hi", gets a line break so that the redrawn input does not
        // run on behind it.
        if (last != '\r' && last != '\n') out += "\r\n";
        std::string partial;
        if (mark_) partial += mark_;
        partial += editor_.visibleLine();
        OutputEncoder::encodeChars(partial, charset_, out);
        owner_.terminalWire(std::move(out));
    }
}

}  // namespace server
