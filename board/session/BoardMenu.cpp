// The board menu: numbered modules, then the board's own commands from a table.
#include "board/session/BoardMenu.h"

#include <cctype>
#include <cstdlib>

namespace server {

const BoardMenu::Command BoardMenu::COMMANDS[] = {
    {'C', "Character set: switch between UTF-8 and CP437", &BoardMenu::switchCharset},
    {'?', "Help", &BoardMenu::help},
    {'G', "Goodbye: log off", &BoardMenu::goodbye},
};

void BoardMenu::show() {
    std::string text = "\r\x1b[1;33mBoard menu\x1b[0m\r";
    const std::vector<std::string> modules = context_.moduleNames();
    for (size_t module = 0; module < modules.size(); ++module) {
        text += "  \x1b[1;37m" + std::to_string(module + 1) + "\x1b[0m  " + modules[module] + "\r";
    }
    for (const Command& command : COMMANDS) {
        text += std::string("  \x1b[1;37m") + command.key + "\x1b[0m  " + command.help + "\r";
    }
    context_.show(text);
    prompt();
}

void BoardMenu::prompt() {
    context_.show("\rYour choice: ");
}

void BoardMenu::line(std::string text) {
    const size_t start = text.find_first_not_of(' ');
    if (start == std::string::npos) {
        prompt();
        return;
    }
    const char first = text[start];
    if (std::isdigit(static_cast<unsigned char>(first))) {
        const long choice = std::strtol(text.c_str() + start, nullptr, 10);
        if (choice >= 1 && choice <= static_cast<long>(context_.moduleNames().size())) {
            context_.enterModule(static_cast<int>(choice - 1));
            return;
        }
    }
    for (const Command& command : COMMANDS) {
        if (std::toupper(static_cast<unsigned char>(first)) == command.key) {
            (this->*command.run)();
            return;
        }
    }
    context_.show("No such choice. Type ? for help.\r");
    prompt();
}

void BoardMenu::switchCharset() {
    const Charset next = context_.charset() == Charset::Utf8 ? Charset::Cp437 : Charset::Utf8;
    context_.chooseCharset(next);
    // A box drawn in CP437: it looks right when the terminal matches the charset.
    context_.show(std::string("Character set is now ") + charsetName(next) +
                  ". This should be a box: \xDA\xC4\xC4\xBF \xC0\xC4\xC4\xD9\r");
    prompt();
}

void BoardMenu::help() {
    context_.show(
        "Type the number of a game or service to enter it; leaving it brings you back\r"
        "here. C switches how special characters are sent: UTF-8 for most terminals,\r"
        "CP437 for BBS terminals such as SyncTERM or NetRunner. G logs you off.\r");
    const TerminalInfo& terminal = context_.terminalInfo();
    context_.show("Your terminal: " + (terminal.type.empty() ? "(no type given)" : terminal.type) +
                  ", " + std::to_string(terminal.width) + "x" + std::to_string(terminal.height) +
                  ", " + charsetName(context_.charset()) + ".\r");
    show();
}

void BoardMenu::goodbye() {
    context_.hangUp("Goodbye, " + context_.userId() + ". Thanks for calling!\r", "logoff");
}

}  // namespace server
