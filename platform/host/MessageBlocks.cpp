// Message blocks: the open message files, the current one with the ones selected before it,
// and the options and message texts read from the current one.
#include <memory>
#include <vector>

#include "platform/host/HostState.h"
#include "platform/host/MessageFile.h"

namespace {

// Deeper than any nesting of select/restore a module makes; older selections are forgotten.
constexpr std::size_t SELECTION_DEPTH = 16;

host::detail::MessageBlocks& blocks() {
    return host::detail::state().messages;
}

std::string describe(int16_t number) {
    const MessageFile* current = blocks().current;
    std::string file = current != nullptr ? current->fileName : std::string("(no message file)");
    return file + ": entry " + std::to_string(number);
}

// Being noreturn, it lets the checks below go on without an else: after a failed test nothing
// further is executed.
[[noreturn]] void optionFault(const std::string& text) {
    host::detail::reportFatal(text);
}

// The entry `number` of the current block, of kind `kind`; anything else ends the board.
const host::MessageEntry& entryOfKind(int16_t number, host::EntryKind kind) {
    // Three tests in turn: a block is current, it has the number, and the kind matches. Each
    // failure ends the board, so callers use the returned reference unchecked.
    const MessageFile* currentBlock = blocks().current;
    if (currentBlock == nullptr)
        optionFault("no message file is current when entry " + std::to_string(number) +
                    " is asked for");
    auto found = currentBlock->entries.find(number);
    if (found == currentBlock->entries.end())
        optionFault(describe(number) + " is missing (the module needs it as " +
                    host::entryKindWord(kind) + ")");
    const host::MessageEntry& entry = found->second;
    if (entry.kind != kind)
        optionFault(blocks().current->fileName + " line " + std::to_string(entry.line) +
                    ": entry " + std::to_string(number) + " (" + entry.name + ") is " +
                    host::entryKindWord(entry.kind) + ", but the module reads it as " +
                    host::entryKindWord(kind));
    return entry;
}

}  // namespace

namespace host::detail {

// Drops the plain pointers before the owning list, whose clearing destroys the files they point
// to.
void resetMessageBlocks() {
    MessageBlocks& b = blocks();
    b.current = nullptr;
    b.earlier.clear();
    b.open.clear();
}

// The text of message `number` of the current block, for formatMessage.
const char* messageText(int16_t number) {
    // The pointer leads into the entry itself, so it is good only while the block stays open.
    return entryOfKind(number, EntryKind::Message).value.c_str();
}

}  // namespace host::detail

MessageBlock openMessageFile(const char* name) {
    auto file = std::make_unique<MessageFile>();
    host::MessageFileError error;
    if (!host::loadMessageFile(name != nullptr ? name : "", *file, error))
        host::detail::reportFatal("Message file error: " + error.text());
    // Taken before the move, which leaves `file` empty; the list owns the block from then on.
    MessageFile* block = file.get();
    blocks().open.push_back(std::move(file));
    // Opening also selects, so one restoreMessages brings back the block that was current before.
    selectMessages(block);
    return block;
}

void selectMessages(MessageBlock block) {
    if (block == nullptr) return;
    host::detail::MessageBlocks& b = blocks();
    // At 16 remembered selections the oldest is dropped to make room, so the list never grows
    // beyond that.
    if (b.earlier.size() == SELECTION_DEPTH) b.earlier.erase(b.earlier.begin());
    // The current block is remembered even when it is null, so restoring after the first selection
    // leaves no block current.
    b.earlier.push_back(b.current);
    b.current = block;
}

void restoreMessages() {
    host::detail::MessageBlocks& b = blocks();
    // With nothing remembered, the current block stays as it is.
    if (b.earlier.empty()) return;
    b.current = b.earlier.back();
    b.earlier.pop_back();
}

void closeMessageFile(MessageBlock block) {
    if (block == nullptr) return;
    host::detail::MessageBlocks& b = blocks();
    // Closing does not go back to the earlier block by itself. Open A, then B, and close B: no
    // block is current until restoreMessages brings back A.
    if (b.current == block) b.current = nullptr;
    // Removes every mention of the block, as it may have been selected more than once; a later
    // restore would otherwise pick a destroyed file.
    std::erase(b.earlier, block);
    std::erase_if(b.open,
                  [block](const std::unique_ptr<MessageFile>& f) { return f.get() == block; });
}

int16_t numericOption(int16_t number, int16_t min, int16_t max) {
    const host::MessageEntry& entry = entryOfKind(number, host::EntryKind::Number);
    // Both bounds are allowed: with 1 to 10, the values 1 and 10 pass and 11 ends the board.
    // Nothing is clamped.
    if (entry.numberValue < min || entry.numberValue > max)
        optionFault(blocks().current->fileName + " line " + std::to_string(entry.line) +
                    ": entry " + std::to_string(number) + " (" + entry.name + ") is " +
                    std::to_string(entry.numberValue) + ", but the module needs a value from " +
                    std::to_string(min) + " to " + std::to_string(max));
    return entry.numberValue;
}

int16_t yesNoOption(int16_t number) {
    return entryOfKind(number, host::EntryKind::YesNo).numberValue;
}

const char* stringOption(int16_t number) {
    // Points into the open block; a module that needs the text after closeMessageFile must copy it
    // first.
    return entryOfKind(number, host::EntryKind::Text).value.c_str();
}

void checkMessages(const EntrySpec* specs, int count) {
    MessageFile* current = blocks().current;
    if (current == nullptr) optionFault("no message file is current when it is to be checked");
    host::MessageFileError error;
    // The check may change the file: a missing entry whose spec has a fallback is added to it, so
    // later reads by number find it.
    if (!host::checkMessageFile(*current, specs, count, error))
        optionFault("Message file error: " + error.text());
}
