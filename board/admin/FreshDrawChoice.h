// What `bbshost init` changes in the copied QZMOOT.MCV of a new board: the draw of the next
// question becomes fresh (no repeat within half a room), where the program's default, and so
// every board made before, stays random.
#pragma once

#include <string>

namespace server {

// Sets the DRAWMODE entry of the message file at `path` to fresh: its value is replaced where
// the file has the entry, else the entry is added at the end. False with `cause`, also when the
// file is no valid message file.
bool chooseFreshDraw(const std::string& path, std::string& cause);

}  // namespace server
