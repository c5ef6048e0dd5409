// The board menu: numbered modules, then the board's own commands from a table.
#include "board/session/BoardMenu.h"

#include <cctype>
#include <cstdlib>

namespace server {

// The order here is the order show() lists the commands in. Keys must be upper case, since line()
// raises what was typed before comparing, and the table must be defined ahead of the loops over
// it, because the header leaves its size open.
const BoardMenu::Command BoardMenu::COMMANDS[] = {
    {'C', CallerText::MenuCharset, &BoardMenu::switchCharset},
    {'?', CallerText::MenuHelp, &BoardMenu::help},
    {'G', CallerText::MenuGoodbye, &BoardMenu::goodbye},
};

void BoardMenu::show() {
    std::string text = callerText(CallerText::MenuTitle);
    const std::vector<std::string> modules = context_.moduleNames();
    for (size_t module = 0; module < modules.size(); ++module) {
        // Numbers count from 1 for the caller; line() takes the one off again.
        text += "  \x1b[1;37m" + std::to_string(module + 1) + "\x1b[0m  " + modules[module] + "\r";
    }
    for (const Command& command : COMMANDS) {
        text += std::string("  \x1b[1;37m") + command.key + "\x1b[0m  " + callerText(command.help) +
                "\r";
    }
    context_.show(text);
    prompt();
}

void BoardMenu::prompt() {
    context_.show(callerText(CallerText::MenuPrompt));
}

// Only the first non-blank character picks a command, so "good" logs off just as "g" does.
void BoardMenu::line(std::string text) {
    const size_t start = text.find_first_not_of(' ');
    if (start == std::string::npos) {
        prompt();
        return;
    }
    const char first = text[start];
    if (std::isdigit(static_cast<unsigned char>(first))) {
        const long choice = std::strtol(text.c_str() + start, nullptr, 10);
        // With three modules "2x" enters index 1, while "0" or "9" falls through to the table and
        // ends as no such choice. A number too long for strtol comes back as the largest long and
        // fails the range too.
        if (choice >= 1 && choice <= static_cast<long>(context_.moduleNames().size())) {
            // No prompt follows: the session shows the menu again once the caller is back, which
            // may happen before this call returns.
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
    context_.show(callerText(CallerText::NoSuchChoice));
    prompt();
}

void BoardMenu::switchCharset() {
    const Charset next = context_.charset() == Charset::Utf8 ? Charset::Cp437 : Charset::Utf8;
    // Chosen before the confirmation is shown, so that line already goes out under the new
    // charset.
    context_.chooseCharset(next);
    context_.show(callerText(CallerText::CharsetNow, charsetName(next)));
    prompt();
}

void BoardMenu::help() {
    context_.show(callerText(CallerText::MenuHelpText));
    const TerminalInfo& terminal = context_.terminalInfo();
    const std::string type =
        terminal.type.empty() ? callerText(CallerText::NoTerminalType) : terminal.type;
    context_.show(callerText(CallerText::YourTerminal, type + ", " +
                                                           std::to_string(terminal.width) + "x" +
                                                           std::to_string(terminal.height) + ", " +
                                                           charsetName(context_.charset())));
    // Redraws the whole menu, which ends with the prompt.
    show();
}

void BoardMenu::goodbye() {
    // No prompt here, as the session drops whatever is shown after it starts closing.
    context_.hangUp(callerText(CallerText::Goodbye, context_.userId()), "logoff");
}

}  // namespace server
