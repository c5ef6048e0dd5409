// The board menu: numbered modules, then the board's own commands from a table.
#include "platform/server/BoardMenu.h"

#include "platform/host/HostCore.h"
#include "platform/server/Board.h"
#include "platform/server/EventLog.h"
#include "platform/server/TelnetSession.h"

#include <cctype>
#include <cstdlib>

namespace server {

// Turns each line of a logged-on caller into a menu action or into input for the module they are
// in. line() is the entry point: inModule_ decides who gets the text, and enterModule() sets that
// flag. It is cleared when the host core reports that the caller has left, and the menu is then
// drawn again. The table below drives both the printed list and the key look-up, so its keys must
// be upper case to match the folded input.
const BoardMenu::Command BoardMenu::kCommands[] = {
    {'C', "Character set: switch between UTF-8 and CP437", &BoardMenu::switchCharset},
    {'?', "Help", &BoardMenu::help},
    {'G', "Goodbye: log off", &BoardMenu::goodbye},
};

void BoardMenu::show() {
    std::string text = "\r\x1b[1;33mBoard menu\x1b[0m\r";
    for (int module = 0; module < host::moduleCount(); ++module) {
        text += "  \x1b[1;37m" + std::to_string(module + 1) + "\x1b[0m  " +
                host::moduleName(module) + "\r";
    }
    for (const Command& command : kCommands) {
        text += std::string("  \x1b[1;37m") + command.key + "\x1b[0m  " + command.help + "\r";
    }
    session_.show(text);
    prompt();
}

void BoardMenu::prompt() {
    session_.show("\rYour choice: ");
}

void BoardMenu::line(std::string text) {
    Board& board = session_.board();
    // Inside a module the text goes on untouched, so a digit or G means whatever the module makes
    // of it.
    if (inModule_) {
        const bool stays = host::inputLine(session_.channel(), text);
        board.scheduleHostTimer();
        // A closing session gets no menu, and its inModule_ stays set.
        if (!stays && !session_.closing()) {
            inModule_ = false;
            logEvent("leave module channel " + std::to_string(session_.channel()));
            show();
        }
        return;
    }
    const size_t start = text.find_first_not_of(' ');
    if (start == std::string::npos) {
        prompt();
        return;
    }
    const char first = text[start];
    // The cast matters because CP437 letters above 0x7F are negative in a signed char, which
    // isdigit must not be given.
    if (std::isdigit(static_cast<unsigned char>(first))) {
        // Parsing stops at the first non-digit, so "2x" enters module index 1. "0" or an
        // overflowing number fails the range check, matches no command key and ends at "No such
        // choice".
        const long choice = std::strtol(text.c_str() + start, nullptr, 10);
        if (choice >= 1 && choice <= host::moduleCount()) {
            enterModule(static_cast<int>(choice - 1));
            return;
        }
    }
    for (const Command& command : kCommands) {
        // Only the first non-space character counts: "goodbye" runs G.
        if (std::toupper(static_cast<unsigned char>(first)) == command.key) {
            (this->*command.run)();
            return;
        }
    }
    session_.show("No such choice. Type ? for help.\r");
    prompt();
}

void BoardMenu::enterModule(int module) {
    logEvent("enter module " + std::string(host::moduleName(module)) + " channel " +
             std::to_string(session_.channel()));
    // Set before the call, so the flag already holds while the module's entry code runs; it is
    // taken back below if the module does not keep the caller.
    inModule_ = true;
    const bool stays = host::enterModule(session_.channel(), module);
    session_.board().scheduleHostTimer();
    if (!stays && !session_.closing()) {
        inModule_ = false;
        logEvent("leave module channel " + std::to_string(session_.channel()));
        show();
    }
}

void BoardMenu::switchCharset() {
    CallerTerminal& terminal = session_.terminal();
    const Charset next = terminal.charset() == Charset::Utf8 ? Charset::Cp437 : Charset::Utf8;
    // Must come before show(), so that the test box goes out in the new charset.
    terminal.chooseCharset(next);
    // A box drawn in CP437: it looks right when the terminal matches the charset.
    session_.show(std::string("Character set is now ") + charsetName(next) +
                  ". This should be a box: \xDA\xC4\xC4\xBF \xC0\xC4\xC4\xD9\r");
    prompt();
}

void BoardMenu::help() {
    session_.show(
        "Type the number of a game or service to enter it; leaving it brings you back here.\r"
        "C switches how special characters are sent: UTF-8 for most terminals, CP437 for\r"
        "BBS terminals such as SyncTERM or NetRunner. G logs you off.\r");
    show();
}

void BoardMenu::goodbye() {
    session_.close("Goodbye, " + session_.userId() + ". Thanks for calling!\r", "logoff");
}

}  // namespace server
