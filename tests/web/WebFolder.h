// A temporary web folder with small stand-ins for every file the board's pages need, for tests
// of the loader and the routes (the real files are tested in the browser).
#pragma once

#include <string>

#include "tests/support/TempFolder.h"

namespace webtest {

class WebFolder {
public:
    WebFolder();

    std::string path() const { return folder_.root().string(); }
    void write(const std::string& fileName, const std::string& content) const;
    void remove(const std::string& fileName) const;
    std::string contentOf(const std::string& fileName) const;

private:
    testsupport::TempFolder folder_{"web"};
};

}  // namespace webtest
