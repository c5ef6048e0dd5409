// The alternates file of a board's data directory opened for one call at a time.
#include "questions/RoomAlternates.h"

#include <filesystem>
#include <map>

#include "platform/host/QuestionAlternates.h"

namespace packs {
namespace {

std::string alternatesPath(const std::string& dir) {
    return (std::filesystem::path(dir) / alternates::ALTERNATES_FILE_NAME).string();
}

}  // namespace

// Entry i is taken to have the number first + i, so the entries must be in the order they were
// numbered, without gaps, and count must not exceed their number. With first 7, count 3 and
// alternates on the second entry only, one row is stored and 8 is added to numbers. The numbers
// are added before the file is opened, so they are there for forgetAlternates even when this
// fails.
bool keepAlternates(const std::string& dir, int room, int first,
                    const std::vector<const PackEntry*>& entries, int count,
                    std::vector<int>& numbers, std::string& cause) {
    std::vector<alternates::QuestionAlternates> rows;
    for (int i = 0; i < count; ++i) {
        const PackEntry& entry = *entries[static_cast<std::size_t>(i)];
        if (entry.alternates.empty()) continue;
        rows.push_back({first + i, entry.question, entry.answer, entry.alternates});
        numbers.push_back(first + i);
    }
    // Without alternates the file is not opened at all.
    if (rows.empty()) return true;
    alternates::AlternatesFile* file =
        alternates::openAlternatesFile(alternatesPath(dir), true, cause);
    const bool kept = file != nullptr && alternates::storeAlternates(file, room, rows, cause);
    alternates::closeAlternatesFile(file);
    return kept;
}

// Failures are not passed on: the cause stays local and the caller gets no result.
void forgetAlternates(const std::string& dir, int room, const std::vector<int>& numbers) {
    std::string cause;
    alternates::AlternatesFile* file =
        alternates::openAlternatesFile(alternatesPath(dir), false, cause);
    if (file != nullptr) alternates::dropAlternates(file, room, numbers, cause);
    alternates::closeAlternatesFile(file);
}

bool attachAlternates(const std::string& dir, int room, std::vector<PackEntry>& entries,
                      std::string& cause) {
    alternates::AlternatesFile* file =
        alternates::openAlternatesFile(alternatesPath(dir), false, cause);
    // No file and no cause means that there is nothing to attach, which counts as success; with a
    // cause the opening failed.
    if (file == nullptr) return cause.empty();
    std::vector<alternates::QuestionAlternates> rows;
    const bool read = alternates::roomAlternates(file, room, rows, cause);
    alternates::closeAlternatesFile(file);
    if (!read) return false;
    // The map points into rows, which must not change while it is in use.
    std::map<int, const alternates::QuestionAlternates*> byNumber;
    for (const alternates::QuestionAlternates& row : rows) byNumber[row.number] = &row;
    for (PackEntry& entry : entries) {
        // The entry's line must hold its room number here. Question and answer must match too, so
        // alternates kept for an earlier question 8 do not land on a different one that now has
        // that number.
        const auto found = byNumber.find(static_cast<int>(entry.line));
        if (found != byNumber.end() && found->second->question == entry.question &&
            found->second->answer == entry.answer)
            entry.alternates = found->second->alternates;
    }
    return true;
}

}  // namespace packs
