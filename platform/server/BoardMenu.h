// The board menu after login: the loaded modules by their menu names, a charset switch, help and
// logoff. While the caller is inside a module, lines go to the module instead.
#pragma once

#include <string>

namespace server {

class TelnetSession;

class BoardMenu {
public:
    explicit BoardMenu(TelnetSession& session) : session_(session) {}

    // The menu and its prompt.
    void show();
    // A line of the logged-on caller: a menu choice, or input for the module the caller is in.
    void line(std::string text);

private:
    struct Command {
        char key;          // typed in either case
        const char* help;  // the menu line
        void (BoardMenu::*run)();
    };
    static const Command kCommands[];

    void enterModule(int module);
    void switchCharset();
    void help();
    void goodbye();
    void prompt();

    TelnetSession& session_;
    bool inModule_ = false;  // lines go to host::inputLine
};

}  // namespace server
