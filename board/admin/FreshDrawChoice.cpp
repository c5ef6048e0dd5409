// The DRAWMODE entry of a message file rewritten where the file's grammar finds its value, so
// that every other byte of the sysop's file stays as it was; the file is replaced whole,
// atomically and durably.
#include "board/admin/FreshDrawChoice.h"

#include "board/admin/MessageFileEdit.h"
#include "records/MessageTable.h"

namespace server {

bool chooseFreshDraw(const std::string& path, std::string& cause) {
    return setMessageTexts(path, {{OPT_DRAW_MODE, "fresh"}}, cause);
}

}  // namespace server
