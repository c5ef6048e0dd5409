// What a module reads of its message file, one EntrySpec per entry, for the host's start-up check
// (checkMessages in BbsHost.h). Plain data without the host's services, so that a module's
// table of its entries can be shared with the programs around it.
#pragma once

#include <cstdint>

// The kinds of entry, written num, yes, text and msg in the file.
enum class EntryKind : uint8_t { Number, YesNo, Text, Message };

struct EntrySpec {
    int16_t number;
    const char* name;  // the name for people, as a default file writes it
    EntryKind kind;
    int16_t min;            // Number: the lowest value the module takes
    int16_t max;            // Number: the highest
    const char* arguments;  // Message: what the module passes, in order: 'd' a number, 's' a text
    const char* fallback;   // null: the file must hold the entry; else its value (written as in
                            // the file, without braces) when the file lacks it
};
