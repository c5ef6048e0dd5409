// The DRAWMODE entry of a message file rewritten where the file's grammar finds its value, so
// that every other byte of the sysop's file stays as it was; the file is replaced whole,
// atomically and durably.
#include "board/admin/FreshDrawChoice.h"

#include <fstream>
#include <sstream>

#include "platform/host/HostCore.h"
#include "platform/keyed/DurableFile.h"
#include "records/MessageTable.h"

namespace server {
namespace {

constexpr const char* FRESH = "fresh";

}  // namespace

bool chooseFreshDraw(const std::string& path, std::string& cause) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    if (!in) {
        cause = path + ": cannot be read";
        return false;
    }
    std::string text = content.str();
    bool found = false;
    std::size_t begin = 0, end = 0;
    if (!host::locateMessageValue(text, path, OPT_DRAW_MODE, found, begin, end, cause))
        return false;
    if (found) {
        text.replace(begin, end - begin, FRESH);
    } else {
        if (!text.empty() && text.back() != '\n') text += '\n';
        text += std::to_string(OPT_DRAW_MODE) + " DRAWMODE  text       {" + FRESH + "}\n";
    }
    return keyed::writeFileDurably(path, text, keyed::ExistingFile::Replace, cause);
}

}  // namespace server
