// The web page files: every one is needed, scripts are named by their content, and the pages
// name the scripts by those names.
#include <gtest/gtest.h>

#include <regex>

#include "board/web/WebAssets.h"
#include "tests/web/WebFolder.h"

namespace {

// Loads the page files from a scratch folder and checks the paths and pages that WebAssets makes
// of them. A test removes or rewrites a file before a load() and then looks at what that load
// reports or serves.
TEST(Assets, MissingFileIsNamed) {
    for (const char* missing :
         {"xterm.js", "addon-fit.js", "page.css", "index.html", "board.html"}) {
        // A new folder for each name, so that files removed in earlier rounds are back.
        webtest::WebFolder folder;
        folder.remove(missing);
        server::WebAssets assets;
        std::string cause;
        EXPECT_FALSE(assets.load(folder.path(), cause)) << missing;
        EXPECT_NE(cause.find(missing), std::string::npos) << cause;
    }
}

// A scripts path changes with its content and only then.
TEST(Assets, PathFollowsContent) {
    webtest::WebFolder folder;
    server::WebAssets first;
    server::WebAssets same;
    server::WebAssets changed;
    std::string cause;
    ASSERT_TRUE(first.load(folder.path(), cause)) << cause;
    ASSERT_TRUE(same.load(folder.path(), cause)) << cause;
    // Written after two loads, so `first` and `same` hold the old content and only `changed` sees
    // the new one.
    folder.write("terminal.js", "/* a new version */\n");
    ASSERT_TRUE(changed.load(folder.path(), cause)) << cause;

    EXPECT_TRUE(std::regex_match(first.versionedPath("terminal.js"),
                                 std::regex("/static/[0-9a-f]{16}/terminal\\.js")))
        << first.versionedPath("terminal.js");
    EXPECT_EQ(first.versionedPath("terminal.js"), same.versionedPath("terminal.js"));
    EXPECT_NE(first.versionedPath("terminal.js"), changed.versionedPath("terminal.js"));
    EXPECT_EQ(first.versionedPath("xterm.js"), changed.versionedPath("xterm.js"));
    EXPECT_EQ(changed.find(first.versionedPath("terminal.js")), nullptr)
        << "the old version is no longer served";
    // An ASSERT, because the next check goes through this pointer.
    ASSERT_NE(changed.find("/"), nullptr);
    EXPECT_NE(changed.find("/")->body.find(changed.versionedPath("terminal.js")),
              std::string::npos);
    // A name that was not loaded gives an empty path.
    EXPECT_EQ(first.versionedPath("unknown.js"), "");
}

}  // namespace
