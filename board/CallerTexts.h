// Every text that the board itself shows its callers, in one table, as the game's stand in
// QZMOOT.MCV: the login dialogue's, the board menu's, what a session, the switchboard and the
// door tell a caller when a call ends or cannot begin, and what an SSH client is told while it
// authenticates. CP437, CR for a line end; the lines sent before any terminal is known end in
// CR LF. A text with a part that changes marks it {} (callerText(id, part) puts it there). The
// sentences that SSH shows too, as a disconnect message or a banner, carry no line end: where a
// terminal shows them, the line is ended there. Every folder of the board may read this table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>

namespace server {

enum class CallerText : uint8_t {
    // The login dialogue.
    BoardNameLine,
    SignupHint,
    PromptUserId,
    PromptPassword,
    PromptNewUserId,
    PromptNewPassword,
    PromptNewPasswordAgain,
    AccountGone,
    AlreadyLoggedOn,
    SignupClosed,
    CheckSlowed,
    Throttled,
    TooManyFailures,
    WrongLogin,
    UserIdTaken,
    PasswordsDiffer,
    AccountNotMade,
    Welcome,
    SignupsFromAddress,
    SignupsOnBoard,
    // The board menu.
    MenuTitle,
    MenuCharset,
    MenuHelp,
    MenuGoodbye,
    MenuPrompt,
    NoSuchChoice,
    CharsetNow,
    MenuHelpText,
    YourTerminal,
    NoTerminalType,
    Goodbye,
    // A session's end, and the switchboard's refusals and stop.
    LeftTheGame,
    TimeNearlyUp,
    TimeUp,
    IdleTooLong,
    LoginTimeUp,
    AllLinesBusy,
    TooManyFromAddress,
    LoginLinesBusy,
    BoardClosing,
    // Door mode: the board to a door caller, and `bbshost door` to its caller.
    DoorCannotTake,
    DoorNotAvailable,
    DoorNotRunning,
    DoorGoneDown,
    DoorClosing,
    DoorStopped,
    DoorNoTime,
    // A hub: to a linked board's caller whose board has all its nodes in use, and to a door
    // link where no door link connection took it.
    HubNodesBusy,
    HubNoDoorLinks,
};

struct CallerTextEntry {
    CallerText id;
    const char* text;
};

inline constexpr CallerTextEntry CALLER_TEXTS[] = {
    {CallerText::BoardNameLine, "\r\x1b[1;36m{}\x1b[0m\r"},
    {CallerText::SignupHint, "New here? Type NEW to sign up.\r"},
    {CallerText::PromptUserId, "User-ID (or NEW): "},
    {CallerText::PromptPassword, "Password: "},
    {CallerText::PromptNewUserId, "Choose a user-ID (3 to 29 letters, digits, . _ -): "},
    {CallerText::PromptNewPassword, "Choose a password (8 or more characters): "},
    {CallerText::PromptNewPasswordAgain, "Type the password again: "},
    {CallerText::AccountGone, "That account is gone.\r"},
    {CallerText::AlreadyLoggedOn, "That user-ID is already logged on.\r"},
    {CallerText::SignupClosed, "New-user signup is closed on this board."},
    {CallerText::CheckSlowed,
     "This user-ID has had many failed logins: the check takes {} seconds."},
    {CallerText::Throttled, "Too many failed logins from your address. Please try again later."},
    {CallerText::TooManyFailures, "Wrong user-ID or password. Goodbye."},
    {CallerText::WrongLogin, "Wrong user-ID or password.\r\r"},
    {CallerText::UserIdTaken, "That user-ID is taken.\r"},
    {CallerText::PasswordsDiffer, "The two passwords differ.\r"},
    {CallerText::AccountNotMade, "Sorry, the account could not be made: {}.\r\r"},
    {CallerText::Welcome, "Welcome aboard, {}!\r"},
    {CallerText::SignupsFromAddress,
     "Too many new accounts from your address. Please try again later.\r"},
    {CallerText::SignupsOnBoard,
     "Too many new accounts right now. Please try again in a minute.\r"},

    {CallerText::MenuTitle, "\r\x1b[1;33mBoard menu\x1b[0m\r"},
    {CallerText::MenuCharset, "Character set: switch between UTF-8 and CP437"},
    {CallerText::MenuHelp, "Help"},
    {CallerText::MenuGoodbye, "Goodbye: log off"},
    {CallerText::MenuPrompt, "\rYour choice: "},
    {CallerText::NoSuchChoice, "No such choice. Type ? for help.\r"},
    // A box drawn in CP437: it looks right when the terminal matches the charset.
    {CallerText::CharsetNow,
     "Character set is now {}. This should be a box: \xDA\xC4\xC4\xBF \xC0\xC4\xC4\xD9\r"},
    {CallerText::MenuHelpText,
     "Type the number of a game or service to enter it; leaving it brings you back\r"
     "here. C switches how special characters are sent: UTF-8 for most terminals,\r"
     "CP437 for BBS terminals such as SyncTERM or NetRunner. G logs you off.\r"},
    {CallerText::YourTerminal, "Your terminal: {}.\r"},  // type, size and charset
    {CallerText::NoTerminalType, "(no type given)"},
    {CallerText::Goodbye, "Goodbye, {}. Thanks for calling!\r"},

    {CallerText::LeftTheGame, "\rReturning you to your board. Goodbye!\r"},
    {CallerText::TimeNearlyUp,
     "\r\x1b[1;31mYour time on this call is nearly up: within a minute you return to your "
     "board.\x1b[0m\r"},
    {CallerText::TimeUp, "\rYour time is up. Returning you to your board.\r"},
    {CallerText::IdleTooLong, "\rYou have been idle too long. Goodbye!\r"},
    {CallerText::LoginTimeUp, "\rThe time to log in is up. Goodbye!\r"},
    {CallerText::AllLinesBusy,
     "\r\nAll lines are busy right now. Please call again in a few minutes.\r\n"},
    {CallerText::TooManyFromAddress,
     "\r\nToo many connections from your address. Please hang up one of them first.\r\n"},
    {CallerText::LoginLinesBusy,
     "\r\nAll lines for logging in are busy right now. Please call again in a minute.\r\n"},
    {CallerText::BoardClosing, "\rThe board is closing down. Goodbye!\r"},

    {CallerText::DoorCannotTake,
     "\r\nSorry, Quizmoot cannot take this call. Returning you to your board.\r\n"},
    // What `bbshost door` tells its caller, in one line, before it returns to the calling board.
    {CallerText::DoorNotAvailable,
     "Sorry, Quizmoot cannot be started right now. Returning you to your board."},
    {CallerText::DoorNotRunning,
     "Sorry, Quizmoot is not running right now. Please try again later."},
    {CallerText::DoorGoneDown, "Quizmoot has gone down. Returning you to your board."},
    {CallerText::DoorClosing, "Quizmoot has closed for now. Returning you to your board."},
    {CallerText::DoorStopped, "Quizmoot was stopped. Returning you to your board."},
    {CallerText::DoorNoTime, "You have no time left for Quizmoot on this call."},
    {CallerText::HubNodesBusy,
     "\r\nAll of your board's lines to Quizmoot are busy right now. Please try again in a few "
     "minutes.\r\n"},
    {CallerText::HubNoDoorLinks, "\rThis board takes no door links.\r"},
};

// The table holds every text once, in the order of CallerText, so a text is found by its id.
inline constexpr bool callerTextsInOrder() {
    for (std::size_t i = 0; i < std::size(CALLER_TEXTS); ++i)
        if (static_cast<std::size_t>(CALLER_TEXTS[i].id) != i) return false;
    return std::size(CALLER_TEXTS) == static_cast<std::size_t>(CallerText::HubNoDoorLinks) + 1;
}
static_assert(callerTextsInOrder(), "CALLER_TEXTS must list every CallerText once, in order");

inline constexpr const char* callerText(CallerText id) {
    return CALLER_TEXTS[static_cast<std::size_t>(id)].text;
}

// The text with `part` where it marks {}.
inline std::string callerText(CallerText id, std::string_view part) {
    std::string text = callerText(id);
    if (const std::size_t at = text.find("{}"); at != std::string::npos) text.replace(at, 2, part);
    return text;
}

}  // namespace server
