// The default texts of QZMOOT.MCV as a caller sees them on an 80-column ANSI terminal: every
// line of every message, filled with the widest values its arguments take, fits in 79 columns
// (a line of 80 makes many terminals wrap and leave an empty line behind it).
#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <string>
#include <vector>

#include "platform/host/Formatter.h"
#include "platform/host/MessageFile.h"
#include "tests/testhost/MessageSignatures.h"

namespace {

constexpr std::size_t SCREEN_COLUMNS = 79;

// The widest value of each kind of argument, by a letter: U a user-ID (29 characters), N a room
// name (14), D a room description (29), R a room number, C a count or score (32767), H a hint
// count, P points (100), T a total (ten room scores of 32767), Q a text without a bound (a
// question, an answer or a typed line; given empty, so that only the message's own part counts).
FormatArg widest(char letter) {
    static const std::string userId(29, 'W');
    static const std::string roomName(14, 'N');
    static const std::string description(29, 'D');
    switch (letter) {
    case 'U':
        return {FormatArg::Text, 0, userId.c_str()};
    case 'N':
        return {FormatArg::Text, 0, roomName.c_str()};
    case 'D':
        return {FormatArg::Text, 0, description.c_str()};
    case 'T':
        return {FormatArg::Text, 0, "327670"};
    case 'Q':
        return {FormatArg::Text, 0, ""};
    case 'R':
        return {FormatArg::Number, 9, nullptr};
    case 'H':
        return {FormatArg::Number, 10, nullptr};
    case 'P':
        return {FormatArg::Number, 100, nullptr};
    default:
        return {FormatArg::Number, 32767, nullptr};
    }
}

// The widest values of the arguments of the messages that take any, in the order the module
// passes them. A message not listed here is filled by the kinds of its arguments alone: C for a
// number, Q for a text.
const std::map<int, std::string> ARGUMENTS = {
    {46, "PPPP"}, {49, "RNCD"},
    {50, "RNCD"}, {54, "R"},
    {55, "R"},    {56, "R"},
    {57, "R"},    {58, "C"},
    {61, "N"},    {62, "N"},
    {68, "U"},    {70, "UQ"},
    {71, "P"},    {72, "UQ"},
    {74, "U"},    {76, "RD"},
    {77, "U"},    {79, "CQQ"},
    {80, "CQQ"},  {81, "CHQQ"},
    {82, "CQQ"},  {84, "UCCCCCCCCCCT"},
    {86, "CT"},   {88, "Q"},
    {89, "R"},    {90, "RD"},
    {92, "QQ"},   {100, "CQ"},
    {101, "CQ"},  {107, "U"},
    {108, "U"},   {109, "U"},
    {113, "URN"}, {115, "UQ"},
};

// The lines of a rendered text as the terminal shows them: colour sequences take no column.
std::vector<std::string> visibleLines(const std::string& text) {
    std::vector<std::string> lines(1);
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\x1b' && i + 1 < text.size() && text[i + 1] == '[') {
            i += 2;
            while (i < text.size() && !std::isalpha(static_cast<unsigned char>(text[i]))) ++i;
        } else if (text[i] == '\r' || text[i] == '\n') {
            lines.emplace_back();
        } else {
            lines.back() += text[i];
        }
    }
    return lines;
}

// The visible lines of a message of the file rendered with `args`.
std::vector<std::string> renderedLines(const MessageFile& file, int number,
                                       const std::vector<FormatArg>& args) {
    const auto entry = file.entries.find(static_cast<int16_t>(number));
    if (entry == file.entries.end()) return {};
    std::vector<char> rendered(4096);
    host::TextSink sink(rendered.data(), rendered.size());
    host::renderFormat(entry->second.value.c_str(), args.data(), static_cast<int>(args.size()),
                       sink);
    return visibleLines(std::string(rendered.data(), sink.length()));
}

// The first line of a rendered message that is not empty, or its last line.
std::string firstLineWithText(const std::vector<std::string>& lines) {
    for (const std::string& line : lines)
        if (!line.empty()) return line;
    return {};
}
std::string lastLine(const std::vector<std::string>& lines) {
    return lines.empty() ? std::string() : lines.back();
}

MessageFile shippedMessageFile() {
    MessageFile file;
    host::MessageFileError error;
    EXPECT_TRUE(host::loadMessageFile(QZMOOT_MCV_PATH, file, error)) << error.text();
    return file;
}

// Messages that say the same thing say it alike.
TEST(MessageTexts, SameThingSaidAlike) {
    const MessageFile file = shippedMessageFile();
    const std::vector<FormatArg> room = {{FormatArg::Number, 3, nullptr},
                                         {FormatArg::Text, 0, "Dates, rulers and battles"}};
    struct Case {
        const char* what;
        int first;
        int second;
        std::vector<FormatArg> args;
        std::string (*line)(const std::vector<std::string>&);
    };
    const Case cases[] = {
        {"the room line of the who reply and of joining", 90, 76, room, firstLineWithText},
        {"the main menu's first prompt and the one after H, I and R", 52, 47, {}, lastLine},
        {"the main menu's first prompt and the one after S refused", 52, 66, {}, lastLine},
    };
    for (const Case& c : cases) {
        const std::string first = c.line(renderedLines(file, c.first, c.args));
        EXPECT_FALSE(first.empty()) << c.what;
        EXPECT_EQ(first, c.line(renderedLines(file, c.second, c.args))) << c.what;
    }
}

// Every line fits an eighty-column screen with its widest arguments.
TEST(MessageTexts, LinesFit80Columns) {
    const MessageFile file = shippedMessageFile();
    for (const auto& [number, signature] : testhost::messageSignatures()) {
        const auto entry = file.entries.find(static_cast<int16_t>(number));
        ASSERT_NE(entry, file.entries.end()) << "message " << number;
        const auto given = ARGUMENTS.find(number);
        std::string letters = given != ARGUMENTS.end() ? given->second : "";
        if (given == ARGUMENTS.end())
            for (char kind : signature) letters += kind == 's' ? 'Q' : 'C';
        ASSERT_EQ(letters.size(), signature.size())
            << "message " << number << ": arguments of the table";
        std::vector<FormatArg> args;
        for (char letter : letters) args.push_back(widest(letter));
        for (const std::string& line : renderedLines(file, number, args))
            EXPECT_LE(line.size(), SCREEN_COLUMNS)
                << "message " << number << " (" << entry->second.name << "): \"" << line << "\"";
    }
}

}  // namespace
