// The stand-in web folder: see WebFolder.h.
#include "tests/web/WebFolder.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace webtest {

// Fills a temporary folder with tiny scripts, styles and two pages whose {{name}} placeholders the
// loader has to replace. Each script and style holds its own name, so a test can tell which file
// it was served.
WebFolder::WebFolder() {
    for (const char* name :
         {"xterm.js", "addon-fit.js", "terminal.js", "board.js", "xterm.css", "page.css"})
        write(name, std::string("/* ") + name + " */\n");
    write("index.html",
          "<link href=\"{{xterm.css}}\"><script src=\"{{xterm.js}}\"></script>"
          "<script src=\"{{addon-fit.js}}\"></script><script src=\"{{terminal.js}}\"></script>");
    write("board.html", "<link href=\"{{page.css}}\"><script src=\"{{board.js}}\"></script>");
}

void WebFolder::write(const std::string& fileName, const std::string& content) const {
    // Replaces an existing file; the temporary stream closes at the end of the statement, so a
    // load right after it sees the content.
    std::ofstream(folder_.path(fileName), std::ios::binary) << content;
}

void WebFolder::remove(const std::string& fileName) const {
    // Removing a file that is not there is no error.
    std::filesystem::remove(folder_.path(fileName));
}

std::string WebFolder::contentOf(const std::string& fileName) const {
    std::ifstream file(folder_.path(fileName), std::ios::binary);
    std::ostringstream text;
    // A missing or empty file gives an empty string.
    text << file.rdbuf();
    return text.str();
}

}  // namespace webtest
