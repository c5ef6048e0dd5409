// The quiz module's messages and the kinds of their arguments, read off the module's message
// table (records/MessageTable.h).
#include "tests/testhost/MessageSignatures.h"

#include "records/MessageTable.h"

namespace testhost {

const std::map<int, std::string>& messageSignatures() {
    static const std::map<int, std::string> signatures = [] {
        std::map<int, std::string> messages;
        for (const EntrySpec& spec : QZMOOT_ENTRIES)
            if (spec.kind == EntryKind::Message) messages[spec.number] = spec.arguments;
        return messages;
    }();
    return signatures;
}

}  // namespace testhost
