// The files of the board's web pages, read once at start from the web/ folder beside the
// program: the terminal page, the board page, and the scripts and styles they load. Scripts
// and styles are served under names that carry a hash of their content, so that a browser may
// keep them for as long as it likes and still never runs an old script with a new page.
#pragma once

#include <map>
#include <string>
#include <string_view>

namespace server {

struct WebAsset {
    std::string body;
    std::string contentType;  // "text/html; charset=utf-8", ...
    bool versioned = false;   // served under /static/<hash>/<name>: cached for a year
};

class WebAssets {
public:
    // Reads every file of the pages from `folder`. False with `cause` naming the file that is
    // missing or unreadable.
    bool load(const std::string& folder, std::string& cause);

    // The asset served at an exact path ("/", "/board", "/static/3f2a.../xterm.js"); null when
    // the path is none of them. Nothing outside the loaded files is ever reached.
    const WebAsset* find(std::string_view path) const;

    // The versioned path of a script or style by its file name ("xterm.js"); empty if unknown.
    std::string versionedPath(std::string_view fileName) const;

private:
    std::map<std::string, WebAsset, std::less<>> byPath_;
    std::map<std::string, std::string, std::less<>> versionedPaths_;  // file name -> path
};

}  // namespace server
