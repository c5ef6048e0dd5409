// The drop-file readers: each format is a table of the lines the door uses (line, what it is,
// how it is checked), read into raw fields and then turned into one DropFile.
#include "board/door/DropFile.h"

#include "board/loop/EventLog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <strings.h>
#include <cerrno>
#include <climits>
#include <cstring>
#include <vector>

namespace server {
namespace {

// Reads a drop file in the DOOR32.SYS or DOOR.SYS layout into one DropFile. readDropFile loads the
// file within a size limit and passes the text to parseDropFile, which splits it into lines, picks
// the Format from the first and has readFields apply that format's rules to a RawFields. Only then
// does finishDoor32 or finishDoorSys translate the raw values, so a text that fails leaves the
// DropFile as it was. checkCallerHandle is a separate step on a filled DropFile.
constexpr char DOS_END_OF_FILE = 0x1A;
constexpr int64_t ANY_COUNT = INT_MAX;  // a number the door does not bound (handle, baud rate)

// Every field of either format as the file gives it, before it means anything.
struct RawFields {
    int commType = 0;
    int handle = 0;
    int baudRate = 0;
    int userNumber = 0;
    int securityLevel = 0;
    int minutesLeft = 0;
    int secondsLeft = 0;  // DOOR.SYS only
    int emulation = 0;
    int node = 0;
    std::string port;      // DOOR.SYS: "COM0:" (local) .. "COM99:"
    std::string graphics;  // DOOR.SYS: GR, NG, 7E or RIP
    std::string boardName;
    std::string realName;
    std::string alias;
};

enum class FieldKind : uint8_t {
    Number,  // a whole number within [min, max]
    Name,    // a name of at most `max` bytes, without control characters; may be empty
    Choice,  // one of a few words, told by `isChoice`
};

// Number rules set `number` and leave `text` null; Name and Choice rules do the reverse. readField
// follows the pointer without a check, so rows are best built with number(), name() and choice()
// below.
struct FieldRule {
    int line;  // 1-based
    const char* what;
    FieldKind kind;
    int RawFields::*number;
    std::string RawFields::*text;
    int64_t min;
    int64_t max;
    const char* allowed;  // the allowed values for the message; null: "MIN to MAX"
    bool (*isChoice)(std::string_view value);
};

constexpr FieldRule number(int line, const char* what, int RawFields::*field, int64_t min,
                           int64_t max, const char* allowed = nullptr) {
    return {line, what, FieldKind::Number, field, nullptr, min, max, allowed, nullptr};
}

constexpr FieldRule name(int line, const char* what, std::string RawFields::*field, size_t max) {
    return {line,    what,   FieldKind::Name, nullptr, field, 0, static_cast<int64_t>(max),
            nullptr, nullptr};
}

constexpr FieldRule choice(int line, const char* what, std::string RawFields::*field,
                           const char* allowed, bool (*isChoice)(std::string_view)) {
    return {line, what, FieldKind::Choice, nullptr, field, 0, 0, allowed, isChoice};
}

// The digits of "COMn:" (the colon may be left out), or empty when `value` is no such port.
std::string_view comPortDigits(std::string_view value) {
    // The size is tested first because a view need not end in a zero byte. "com12:" gives "12";
    // "COM:" has no digits left and "COM100:" has three, so both give empty.
    if (value.size() < 4 || strncasecmp(value.data(), "COM", 3) != 0) return {};
    value.remove_prefix(3);
    if (value.back() == ':') value.remove_suffix(1);
    if (value.empty() || value.size() > 2) return {};
    for (char c : value) {
        if (c < '0' || c > '9') return {};
    }
    return value;
}

bool isComPort(std::string_view value) {
    return !comPortDigits(value).empty();
}

bool sameWord(std::string_view value, const char* word) {
    // Without the length test "G" would pass for "GR", since only value.size() characters are
    // compared, and an empty value would pass for any word.
    return value.size() == std::strlen(word) && strncasecmp(value.data(), word, value.size()) == 0;
}

bool isGraphicsMode(std::string_view value) {
    for (const char* mode : {"GR", "NG", "7E", "RIP"}) {
        if (sameWord(value, mode)) return true;
    }
    return false;
}

// Rows stand in line order, and the last one matters: readFields takes its line as the number of
// lines the file must have, here 11. The bounds on the comm type also guard the table lookup in
// finishDoor32.
const FieldRule DOOR32_FIELDS[] = {
    number(1, "the comm type", &RawFields::commType, 0, 2, "0 (local), 1 (serial) or 2 (telnet)"),
    number(2, "the comm handle", &RawFields::handle, 0, ANY_COUNT),
    number(3, "the baud rate", &RawFields::baudRate, 0, ANY_COUNT),
    name(4, "the board name", &RawFields::boardName, DropFile::MAX_BOARD_NAME),
    number(5, "the user number", &RawFields::userNumber, 0, ANY_COUNT),
    name(6, "the real name", &RawFields::realName, DropFile::MAX_NAME),
    name(7, "the alias", &RawFields::alias, DropFile::MAX_NAME),
    number(8, "the security level", &RawFields::securityLevel, 0, DropFile::MAX_NUMBER),
    number(9, "the minutes left", &RawFields::minutesLeft, 0, DropFile::MAX_NUMBER),
    number(10, "the emulation", &RawFields::emulation, 0, 4,
           "0 (ASCII), 1 (ANSI), 2 (Avatar), 3 (RIP) or 4 (all of them)"),
    number(11, "the node", &RawFields::node, 0, DropFile::MAX_NUMBER),
};

const FieldRule DOOR_SYS_FIELDS[] = {
    choice(1, "the comm port", &RawFields::port, "COM0: (local) to COM99:", isComPort),
    number(4, "the node", &RawFields::node, 0, DropFile::MAX_NUMBER),
    name(10, "the user's name", &RawFields::realName, DropFile::MAX_NAME),
    number(15, "the security level", &RawFields::securityLevel, 0, DropFile::MAX_NUMBER),
    number(18, "the seconds left", &RawFields::secondsLeft, 0, DropFile::MAX_NUMBER * 60),
    number(19, "the minutes left", &RawFields::minutesLeft, 0, DropFile::MAX_NUMBER),
    choice(20, "the graphics mode", &RawFields::graphics, "GR, NG, 7E or RIP", isGraphicsMode),
    name(36, "the alias", &RawFields::alias, DropFile::MAX_NAME),
};

struct Format {
    const char* name;
    const FieldRule* fields;
    size_t fieldCount;
    int nameLine;   // the real name's line, for the message when neither name is given
    int aliasLine;  // the alias's line
};

const Format DOOR32 = {"DOOR32.SYS", DOOR32_FIELDS, std::size(DOOR32_FIELDS), 6, 7};
const Format DOOR_SYS = {"DOOR.SYS", DOOR_SYS_FIELDS, std::size(DOOR_SYS_FIELDS), 10, 36};

std::vector<std::string_view> splitLines(std::string_view text) {
    if (size_t end = text.find(DOS_END_OF_FILE); end != std::string_view::npos) {
        text = text.substr(0, end);
    }
    std::vector<std::string_view> lines;
    // Blank lines are kept, since a field is found by its line number. The text "a", newline,
    // newline, "b" gives three lines, the second empty; a newline at the very end adds no further
    // one.
    while (!text.empty()) {
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return text;
}

std::string allowedText(const FieldRule& rule) {
    if (rule.allowed) return rule.allowed;
    return "a whole number from " + std::to_string(rule.min) + " to " + std::to_string(rule.max);
}

// Takes one line into `raw`; false with `why` (without the line number).
bool readField(const FieldRule& rule, std::string_view line, RawFields& raw, std::string& why) {
    // With no limit on the length this looks for control characters only. It runs before trimming
    // and for all kinds of field, so a tab is refused even at the edge of a number.
    const std::string fault = nameFault(line, SIZE_MAX);
    if (!fault.empty()) {
        why = std::string(rule.what) + " " + fault;
        return false;
    }
    const std::string_view value = trimmed(line);
    switch (rule.kind) {
    case FieldKind::Number:
        if (readWholeNumber(value, rule.min, rule.max, raw.*rule.number)) return true;
        break;
    case FieldKind::Choice:
        if (rule.isChoice(value)) {
            raw.*rule.text = std::string(value);
            return true;
        }
        break;
    case FieldKind::Name: {
        // The length is measured after trimming, so spaces that pad a name do not count against
        // the limit.
        const std::string tooLong = nameFault(value, static_cast<size_t>(rule.max));
        if (!tooLong.empty()) {
            why = std::string(rule.what) + " " + tooLong;
            return false;
        }
        raw.*rule.text = std::string(value);
        return true;
    }
    }
    why = std::string(rule.what) + " must be " + allowedText(rule) + ", not \"" + logSafe(value) +
          "\"";
    return false;
}

bool readFields(const Format& format, const std::vector<std::string_view>& lines, RawFields& raw,
                std::string& why) {
    const int needed = format.fields[format.fieldCount - 1].line;
    if (static_cast<int>(lines.size()) < needed) {
        why = std::string(format.name) + " has " + std::to_string(lines.size()) +
              (lines.size() == 1 ? " line" : " lines") + "; it needs at least " +
              std::to_string(needed);
        return false;
    }
    for (size_t i = 0; i < format.fieldCount; ++i) {
        const FieldRule& rule = format.fields[i];
        if (!readField(rule, lines[static_cast<size_t>(rule.line - 1)], raw, why)) {
            why = "line " + std::to_string(rule.line) + ": " + why;
            return false;
        }
    }
    if (raw.alias.empty() && raw.realName.empty()) {
        why = "line " + std::to_string(format.aliasLine) + ": no alias, and no name on line " +
              std::to_string(format.nameLine);
        return false;
    }
    return true;
}

// Takes over the fields the two formats share. The strings are moved out, so the names in `raw`
// are not to be read afterwards.
void takeNames(RawFields& raw, DropFile& dropFile) {
    dropFile.realName = std::move(raw.realName);
    dropFile.alias = std::move(raw.alias);
    dropFile.securityLevel = raw.securityLevel;
    dropFile.minutesLeft = raw.minutesLeft;
    // DOOR32.SYS gives no seconds, so 45 minutes become 2700 seconds. A DOOR.SYS with 0 seconds
    // falls back on its minutes too, but with 2730 seconds and 45 minutes it is the 2730 that
    // counts.
    dropFile.secondsLeft = raw.secondsLeft != 0 ? raw.secondsLeft : raw.minutesLeft * 60;
    dropFile.node = raw.node;
}

void finishDoor32(RawFields& raw, DropFile& dropFile) {
    static constexpr CommType COMM_TYPES[] = {CommType::Local, CommType::Serial, CommType::Telnet};
    dropFile.format = DropFileFormat::Door32;
    dropFile.commType = COMM_TYPES[raw.commType];
    dropFile.handle = dropFile.commType == CommType::Local ? -1 : raw.handle;
    dropFile.boardName = std::move(raw.boardName);
    dropFile.emulation = raw.emulation == 0 ? Emulation::Ascii : Emulation::Ansi;
    takeNames(raw, dropFile);
}

void finishDoorSys(RawFields& raw, DropFile& dropFile) {
    dropFile.format = DropFileFormat::DoorSys;
    const std::string_view port = comPortDigits(raw.port);
    // Only zeros means local: "COM0:" and "COM00" hold no other digit, while "COM10:" holds a 1
    // and is serial.
    dropFile.commType =
        port.find_first_not_of('0') == std::string_view::npos ? CommType::Local : CommType::Serial;
    dropFile.handle = -1;
    dropFile.boardName.clear();
    const bool ansi = sameWord(raw.graphics, "GR") || sameWord(raw.graphics, "RIP");
    dropFile.emulation = ansi ? Emulation::Ansi : Emulation::Ascii;
    takeNames(raw, dropFile);
}

}  // namespace

bool readWholeNumber(std::string_view text, int64_t min, int64_t max, int& value) {
    // Ten digits make at most 9999999999, which int64_t holds, so the sum cannot overflow before
    // the range is tested. Signs and spaces are refused, as are eleven digits even with leading
    // zeros. `value` changes only on success, and `max` must fit an int.
    if (text.empty() || text.size() > 10) return false;
    int64_t result = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        result = result * 10 + (c - '0');
    }
    if (result < min || result > max) return false;
    value = static_cast<int>(result);
    return true;
}

std::string nameFault(std::string_view name, size_t limit) {
    // Taken as unsigned char so that bytes from 128 up, as in CP437 or UTF-8 names, pass; as
    // negative chars they would count as control characters. An empty name is no fault here, and
    // the limit counts bytes.
    for (unsigned char c : name) {
        if (c < 32 || c == 127) return "holds a control character";
    }
    if (name.size() > limit) return "is longer than " + std::to_string(limit) + " characters";
    return {};
}

bool parseDropFile(std::string_view text, DropFile& dropFile, std::string& why) {
    const std::vector<std::string_view> lines = splitLines(text);
    if (lines.empty()) {
        why = "the drop file is empty";
        return false;
    }
    const std::string_view first = trimmed(lines[0]);
    // DOOR32.SYS begins with the number of the comm type, so "COM" in upper or lower case marks a
    // DOOR.SYS. Anything else is read as DOOR32.SYS and gets that format's messages.
    const bool doorSys = first.size() >= 3 && strncasecmp(first.data(), "COM", 3) == 0;
    RawFields raw;
    if (!readFields(doorSys ? DOOR_SYS : DOOR32, lines, raw, why)) return false;
    if (doorSys) {
        finishDoorSys(raw, dropFile);
    } else {
        finishDoor32(raw, dropFile);
    }
    return true;
}

bool readDropFile(const std::string& path, DropFile& dropFile, std::string& why) {
    // O_NONBLOCK keeps the open from waiting when the path names a pipe without a writer, and
    // O_NOCTTY keeps a terminal from becoming the controlling one. Both cases are then turned away
    // as not regular.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        why = "cannot read the drop file: " + std::string(std::strerror(errno));
        return false;
    }
    struct stat status {};
    // Asked of the open descriptor rather than the path, so the file tested is the file read.
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        why = "the drop file is not a regular file";
        return false;
    }
    // One byte more than allowed, so that a file of exactly MAX_FILE_BYTES can be told from a
    // larger one without reading the rest.
    std::string text(DropFile::MAX_FILE_BYTES + 1, '\0');
    size_t length = 0;
    while (length < text.size()) {
        const ssize_t got = ::read(fd, text.data() + length, text.size() - length);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            // The message is built before the close, which may change errno.
            why = "cannot read the drop file: " + std::string(std::strerror(errno));
            ::close(fd);
            return false;
        }
        if (got == 0) break;
        length += static_cast<size_t>(got);
    }
    ::close(fd);
    if (length > DropFile::MAX_FILE_BYTES) {
        why = "the drop file is larger than " + std::to_string(DropFile::MAX_FILE_BYTES) + " bytes";
        return false;
    }
    // Cuts off the unfilled end of the buffer, whose zero bytes would otherwise be parsed as text.
    text.resize(length);
    return parseDropFile(text, dropFile, why);
}

bool checkCallerHandle(const DropFile& dropFile, std::string& why) {
    if (dropFile.commType == CommType::Local) return true;
    const std::string prefix = "line 2: handle " + std::to_string(dropFile.handle);
    struct stat status {};
    if (fcntl(dropFile.handle, F_GETFD) < 0 || fstat(dropFile.handle, &status) != 0) {
        why = prefix + " is no open descriptor";
        return false;
    }
    if (dropFile.commType == CommType::Telnet && !S_ISSOCK(status.st_mode)) {
        why = prefix + " is not a socket (comm type 2 is telnet)";
        return false;
    }
    if (dropFile.commType == CommType::Serial && !isatty(dropFile.handle)) {
        why = prefix + " is not a terminal (comm type 1 is serial)";
        return false;
    }
    return true;
}

}  // namespace server
