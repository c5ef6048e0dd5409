// Internal to libbbshost (and its tests): the message and option file, parsed and checked
// completely. The format is described for sysops in docs/message-file-format.md.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "platform/host/EntrySpec.h"

namespace host {

using EntryKind = ::EntryKind;  // declared for modules in EntrySpec.h

// One numbered entry of a message file.
struct MessageEntry {
    int16_t number;
    std::string name;  // the name for people, as written
    EntryKind kind;
    int16_t min = 0;  // Number only: the bounds written in the file
    int16_t max = 0;
    std::string value;        // the value with escapes resolved and line ends as CR
    int16_t numberValue = 0;  // Number: the value; YesNo: 1 for YES, 0 for NO
    int line = 0;             // the line on which the entry starts
    // Where the value stands in the file's text, as written: the bytes between its braces.
    std::size_t valueBegin = 0;
    std::size_t valueEnd = 0;
};

// Why a file was refused: the file, the line (0 when no line applies) and what is wrong.
struct MessageFileError {
    std::string file;
    int line = 0;
    std::string reason;
    std::string text() const;  // "<file> line <n>: <reason>"
};

}  // namespace host

// The parsed file behind a MessageBlock.
struct MessageFile {
    std::string fileName;
    std::map<int16_t, host::MessageEntry> entries;
};

namespace host {

// Parses the text of a message file. Returns true with every entry in `file`, or false with
// the first fault in `error` (and `file` partly filled).
bool parseMessageFile(std::string_view text, const std::string& fileName, MessageFile& file,
                      MessageFileError& error);

// Reads and parses a file from disk; a file that cannot be read is an error on line 0.
bool loadMessageFile(const std::string& path, MessageFile& file, MessageFileError& error);

// Checks a parsed file against the entries a module reads (see checkMessages in BbsHost.h).
// True when every entry fits, the entries of specs with a fallback that the file lacks added to
// `file`; false with the first misfit in `error` (line 0 where no line of the file applies).
bool checkMessageFile(MessageFile& file, const EntrySpec* specs, int count,
                      MessageFileError& error);

// The kind's word in the file ("num", "yes", "text", "msg").
const char* entryKindWord(EntryKind kind);

}  // namespace host
