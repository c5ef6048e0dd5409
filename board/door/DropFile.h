// What a calling board's drop file says about the caller it hands to the door: DOOR32.SYS (11
// lines) or the 52-line DOOR.SYS, told apart by their first line. A drop file is outside input:
// every field the door uses is checked, and a fault names the line and what is wrong.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace server {

enum class DropFileFormat : uint8_t { Door32, DoorSys };
// How the caller is connected: on the board's own console, a serial line or a telnet socket.
enum class CommType : uint8_t { Local, Serial, Telnet };
// What the caller's terminal shows: plain text only, or ANSI colour and cursor codes.
enum class Emulation : uint8_t { Ascii, Ansi };

struct DropFile {
    static constexpr size_t MAX_FILE_BYTES = 64 * 1024;
    static constexpr size_t MAX_NAME = 40;        // an alias or a real name, in bytes
    static constexpr size_t MAX_BOARD_NAME = 80;  // DOOR32.SYS line 4
    static constexpr int MAX_NUMBER = 65535;      // security level, minutes left, node

    DropFileFormat format = DropFileFormat::Door32;
    CommType commType = CommType::Local;
    int handle = -1;        // DOOR32.SYS: the caller's descriptor (serial, telnet); else -1
    std::string boardName;  // DOOR32.SYS line 4 (may be empty); DOOR.SYS has none
    std::string realName;   // may be empty when an alias is given
    std::string alias;      // may be empty when a real name is given
    int securityLevel = 0;  // the caller's level on the calling board, 0..MAX_NUMBER
    int minutesLeft = 0;    // of this call on the calling board, 0..MAX_NUMBER
    int secondsLeft = 0;    // the same in seconds: DOOR.SYS line 18 unless it is 0, else
                            // minutesLeft * 60
    Emulation emulation = Emulation::Ascii;
    int node = 0;  // the calling board's node, 0..MAX_NUMBER

    // The name the caller goes by: the alias, or the real name when there is no alias.
    const std::string& callerName() const { return alias.empty() ? realName : alias; }
};

// Reads a drop file's text. True with `dropFile` filled; false with `why`, which begins with
// the line ("line 9: ...") when one line is at fault. Lines end in LF or CR LF; a Ctrl-Z ends
// the text.
bool parseDropFile(std::string_view text, DropFile& dropFile, std::string& why);

// Reads the file at `path` (at most MAX_FILE_BYTES) and parses it; `why` as above, or says why
// the file cannot be read.
bool readDropFile(const std::string& path, DropFile& dropFile, std::string& why);

// Checks that the handle of a serial or telnet DOOR32.SYS is an open descriptor of that kind
// (a socket for telnet, a terminal for serial). False with `why` ("line 2: ...").
bool checkCallerHandle(const DropFile& dropFile, std::string& why);

// Reads a whole number of decimal digits only (no sign, no spaces) within [min, max], which
// lie within int. False when `text` is anything else.
bool readWholeNumber(std::string_view text, int64_t min, int64_t max, int& value);

// Why a caller-given name cannot be used ("is longer than 40 characters", "holds a control
// character"), or empty when it can. Bytes from 128 up are CP437 letters and are allowed.
std::string nameFault(std::string_view name, size_t limit);

}  // namespace server
