// A room's alternate answers as the question tools keep and read them: in the board's alternates
// file (platform/host/QuestionAlternates.h) beside the question files, by question number, with
// the texts of the question they belong to.
#pragma once

#include <string>
#include <vector>

#include "questions/PackFormats.h"

namespace packs {

// Keeps the alternates of entries about to be stored as questions `first`, `first` + 1, ... of
// the room (the first `count` entries), in one transaction; `numbers` gets the numbers that
// have some. False with `cause` when the file refuses.
bool keepAlternates(const std::string& dir, int room, int first,
                    const std::vector<const PackEntry*>& entries, int count,
                    std::vector<int>& numbers, std::string& cause);

// Forgets the alternates of the room's questions `numbers` (an import that failed after
// keeping them); a file that refuses is left as it is, since a lookup checks the texts anyway.
void forgetAlternates(const std::string& dir, int room, const std::vector<int>& numbers);

// Gives each entry (its `line` the question number) the alternates kept for it while its texts
// are still those they were kept with. False with `cause` when the file cannot be read.
bool attachAlternates(const std::string& dir, int room, std::vector<PackEntry>& entries,
                      std::string& cause);

}  // namespace packs
