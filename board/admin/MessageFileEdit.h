// Text entries of a board's QZMOOT.MCV rewritten where the message file's grammar finds their
// values, so that every other byte of the sysop's file stays as it was: what `bbshost init`
// and `bbshost questions fetch` change in it.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace server {

// Sets each text entry (number, value in board text) of the message file at `path`: the value
// is replaced where the file has the entry, else the entry is added at the end, named as the
// message table names it. Values are written in the file's grammar (a brace or a backslash
// escaped). False with `cause`, and nothing written, when the file cannot be read or is no
// valid message file; false with `cause` when it cannot be written.
bool setMessageTexts(const std::string& path,
                     const std::vector<std::pair<int16_t, std::string>>& values,
                     std::string& cause);

}  // namespace server
