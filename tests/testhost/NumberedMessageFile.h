// Makes the message files of the test host: the numbered test file from a real message file,
// with option values overridden, and the writer of a parsed file back to text.
#pragma once

#include <map>
#include <string>

#include "platform/host/MessageFile.h"

namespace testhost {

// The text of a message file holding `file`'s entries, in number order.
std::string writeMessageFile(const MessageFile& file);

// `file` with option values replaced (an option number the file lacks is added with the kind
// and bounds of the module's message table, as text when the table has no such entry) and,
// when `numbered`, every msg entry replaced by its numbered text (see MessageSignatures.h).
MessageFile testMessageFile(const MessageFile& file, const std::map<int, std::string>& optionValues,
                            bool numbered);

// The numbered text of message `number`: its number and one conversion per argument.
std::string numberedMessageText(int number);

}  // namespace testhost
