// One caller's terminal, apart from any transport: charset conversion both ways, the line editor
// with echo, input held until the dialogue starts or while the owner takes no line, and output
// shown around a partly typed line. It is fed the caller's bytes (the protocol already taken
// out) and what the connection knows of the terminal, and gives back terminal bytes to send,
// completed input lines and how much of the input it is done with.
#pragma once

#include "board/net/Connection.h"
#include "board/session/Charset.h"
#include "board/session/EncodedTextCache.h"
#include "board/session/LineEditor.h"

#include <string>
#include <string_view>

namespace server {

class CallerTerminal {
public:
    class Owner {
    public:
        virtual ~Owner() = default;
        virtual void terminalWire(std::string bytes) = 0;  // terminal bytes for the connection
        virtual void terminalLine(std::string line) = 0;   // a completed input line (CP437)
        // Terminal bytes that other callers' terminals may share; passed on as they are by an
        // owner that sends shared buffers.
        virtual void terminalShared(const SharedBytes& bytes) { terminalWire(*bytes); }
        // May a completed line be handed on now? When not, the line waits, and with it
        // everything typed after it, neither edited nor echoed (a waiting line may change the
        // echo, a password prompt), until resumeInput().
        virtual bool terminalLineAllowed() { return true; }
        // The terminal is done with `bytes` more of what it received (edited or dropped),
        // counted in the bytes as received: once nothing waits, the sum is all received.
        virtual void terminalTaken(std::size_t /*bytes*/) {}
    };

    static constexpr size_t MAX_HELD_INPUT = 1024;  // bytes typed before input is opened

    // `shared` encodes board text once for every caller that is shown the same text; without
    // it the terminal keeps an encoding cache of its own.
    CallerTerminal(Owner& owner, Charset defaultCharset, EncodedTextCache* shared = nullptr);

    // Input lines reach the owner from now on, beginning with what was typed meanwhile.
    void openInput();
    // Bytes the caller typed, in the caller's charset.
    void receive(std::string_view bytes);
    // The owner takes lines again: the waiting line is offered once more, then what was typed
    // after it is edited on.
    void resumeInput();
    // Received bytes not yet edited (CP437), and whether a completed line waits for the owner.
    std::size_t unreadBytes() const { return unread_.size(); }
    bool lineWaiting() const { return lineWaiting_; }
    // What the connection knows of the terminal: its input mode decides the echo, its type the
    // charset (until the caller chooses one).
    void setTerminal(const TerminalInfo& info);

    // Board text (CP437, CR line ends) for the caller. A partly typed line is cleared first and
    // redrawn after it, behind the channel mark, in character mode.
    void show(std::string_view cp437);

    void setEcho(LineEditor::Echo echo);
    void setMark(char mark) { mark_ = mark; }
    char mark() const { return mark_; }
    // The caller's own choice; a terminal type reported later no longer overrides it.
    void chooseCharset(Charset charset);
    Charset charset() const { return charset_; }
    bool characterMode() const { return mode_ == InputMode::Character; }
    // Bytes the caller has typed so far: activity for idle logoff.
    uint64_t typedBytes() const { return typedBytes_; }

private:
    void edit();
    void offer(std::string line);
    void applyMode();

    Owner& owner_;
    EncodedTextCache ownCache_;  // used without a shared one
    EncodedTextCache& cache_;
    InputDecoder decoder_;
    OutputEncoder encoder_;  // the line-end state of what this terminal was shown
    LineEditor editor_;
    Charset charset_;
    InputMode mode_ = InputMode::Line;
    std::string terminalType_;                               // the last type reported
    bool charsetChosen_ = false;                             // the caller picked the charset
    bool inputOpen_ = false;                                 // lines go to the owner
    LineEditor::Echo wantedEcho_ = LineEditor::Echo::Plain;  // echo in character mode
    uint64_t typedBytes_ = 0;
    char mark_ = 0;             // shown before a redrawn line; 0 for none
    std::string unread_;        // CP437 bytes received and not yet edited: typed before
                                // openInput() (at most MAX_HELD_INPUT) or after a waiting line
    std::string waitingLine_;   // a completed line the owner has not taken yet
    bool lineWaiting_ = false;  // waitingLine_ holds one
};

}  // namespace server
