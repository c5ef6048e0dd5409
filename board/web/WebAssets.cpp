// The web page files: scripts and styles under content-hashed paths, then the two pages with
// those paths written into their {{name}} placeholders.
#include "board/web/WebAssets.h"

#include <sodium.h>

#include <fstream>
#include <sstream>

namespace server {
namespace {

struct FileEntry {
    const char* fileName;     // in the web folder
    const char* contentType;  // as served
};

// Scripts and styles: served at /static/<hash of the content>/<file name>.
const FileEntry STATIC_FILES[] = {
    {"xterm.js", "text/javascript; charset=utf-8"},
    {"addon-fit.js", "text/javascript; charset=utf-8"},
    {"terminal.js", "text/javascript; charset=utf-8"},
    {"board.js", "text/javascript; charset=utf-8"},
    {"xterm.css", "text/css; charset=utf-8"},
    {"page.css", "text/css; charset=utf-8"},
};

// The pages, at fixed paths, never cached by the browser beyond a check.
const struct {
    const char* path;
    const char* fileName;
} PAGES[] = {{"/", "index.html"}, {"/board", "board.html"}};

constexpr const char* HTML_TYPE = "text/html; charset=utf-8";
constexpr std::size_t HASH_BYTES = 8;  // 16 hex digits name a version

bool readFile(const std::string& path, std::string& body) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return false;
    std::ostringstream text;
    text << file.rdbuf();
    body = text.str();
    return !file.bad();
}

std::string contentHash(const std::string& body) {
    unsigned char hash[HASH_BYTES];
    crypto_generichash(hash, sizeof hash, reinterpret_cast<const unsigned char*>(body.data()),
                       body.size(), nullptr, 0);
    char hex[2 * HASH_BYTES + 1];
    sodium_bin2hex(hex, sizeof hex, hash, sizeof hash);
    return hex;
}

// Puts each "{{file name}}" of a page's text to the file's versioned path.
std::string withVersionedPaths(std::string page,
                               const std::map<std::string, std::string, std::less<>>& paths) {
    for (const auto& [fileName, path] : paths) {
        const std::string placeholder = "{{" + fileName + "}}";
        for (size_t at = page.find(placeholder); at != std::string::npos;
             at = page.find(placeholder, at + path.size()))
            page.replace(at, placeholder.size(), path);
    }
    return page;
}

}  // namespace

bool WebAssets::load(const std::string& folder, std::string& cause) {
    byPath_.clear();
    versionedPaths_.clear();
    for (const FileEntry& file : STATIC_FILES) {
        WebAsset asset{{}, file.contentType, true};
        if (!readFile(folder + "/" + file.fileName, asset.body)) {
            cause = "web page file " + folder + "/" + file.fileName +
                    " cannot be read (make deps installs the scripts, the build copies them)";
            return false;
        }
        const std::string path = "/static/" + contentHash(asset.body) + "/" + file.fileName;
        versionedPaths_[file.fileName] = path;
        byPath_[path] = std::move(asset);
    }
    for (const auto& page : PAGES) {
        std::string body;
        if (!readFile(folder + "/" + page.fileName, body)) {
            cause = "web page file " + folder + "/" + page.fileName + " cannot be read";
            return false;
        }
        byPath_[page.path] =
            WebAsset{withVersionedPaths(std::move(body), versionedPaths_), HTML_TYPE, false};
    }
    return true;
}

const WebAsset* WebAssets::find(std::string_view path) const {
    const auto found = byPath_.find(path);
    return found == byPath_.end() ? nullptr : &found->second;
}

std::string WebAssets::versionedPath(std::string_view fileName) const {
    const auto found = versionedPaths_.find(fileName);
    return found == versionedPaths_.end() ? std::string() : found->second;
}

}  // namespace server
