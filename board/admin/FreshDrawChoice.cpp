// The DRAWMODE entry of a message file rewritten line by line, so that every other byte of
// the sysop's file stays as it was; the file is replaced whole, atomically and durably.
#include "board/admin/FreshDrawChoice.h"

#include <fstream>
#include <sstream>

#include "platform/keyed/DurableFile.h"
#include "records/MessageTable.h"

namespace server {
namespace {

constexpr const char* FRESH = "fresh";

// True when `line` starts the entry `number` ("120 DRAWMODE text {random}").
bool startsEntry(const std::string& line, int number) {
    const std::string digits = std::to_string(number);
    return line.rfind(digits, 0) == 0 && line.size() > digits.size() &&
           (line[digits.size()] == ' ' || line[digits.size()] == '\t');
}

}  // namespace

bool chooseFreshDraw(const std::string& path, std::string& cause) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    if (!in) {
        cause = path + ": cannot be read";
        return false;
    }
    std::string text = content.str(), out, line;
    bool replaced = false;
    std::istringstream lines(text);
    while (std::getline(lines, line)) {
        const std::size_t open = line.find('{'), close = line.find('}');
        if (!replaced && startsEntry(line, OPT_DRAW_MODE) && open != std::string::npos &&
            close != std::string::npos && close > open) {
            line = line.substr(0, open + 1) + FRESH + line.substr(close);
            replaced = true;
        }
        out += line;
        if (!lines.eof()) out += '\n';
    }
    if (!replaced) {
        if (!out.empty() && out.back() != '\n') out += '\n';
        out += std::to_string(OPT_DRAW_MODE) + " DRAWMODE  text       {" + FRESH + "}\n";
    }
    return keyed::writeFileDurably(path, out, keyed::ExistingFile::Replace, cause);
}

}  // namespace server
