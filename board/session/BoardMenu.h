// The board menu after login as a state machine: the loaded modules by their menu names, a
// charset switch, help and logoff. It acts through a narrow Context: entering a module and the
// way back are the session's.
#pragma once

#include "board/CallerTexts.h"
#include "board/net/Connection.h"
#include "board/session/Charset.h"

#include <string>
#include <string_view>
#include <vector>

namespace server {

class BoardMenu {
public:
    class Context {
    public:
        virtual ~Context() = default;
        virtual void show(std::string_view cp437) = 0;  // board text for the caller
        // Says `goodbye` and lets the caller go; `reason` is for the log.
        virtual void hangUp(std::string_view goodbye, const std::string& reason) = 0;
        // The caller goes into module `module` (0-based); show() follows when they are back.
        virtual void enterModule(int module) = 0;
        virtual std::vector<std::string> moduleNames() const = 0;  // in menu order
        virtual Charset charset() const = 0;
        virtual void chooseCharset(Charset charset) = 0;
        virtual const TerminalInfo& terminalInfo() const = 0;  // as the connection knows it
        virtual const std::string& userId() const = 0;
    };

    explicit BoardMenu(Context& context) : context_(context) {}

    // The menu and its prompt.
    void show();
    // A line of the logged-on caller at the board menu.
    void line(std::string text);

private:
    struct Command {
        char key;         // typed in either case
        CallerText help;  // the menu line
        void (BoardMenu::*run)();
    };
    static const Command COMMANDS[];

    void switchCharset();
    void help();
    void goodbye();
    void prompt();

    Context& context_;
};

}  // namespace server
