// `bbshost serve` on a directory that cannot be served: the message points to `bbshost init`
// (by the program's real path) only when the directory holds no board at all.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "AccountsTestSupport.h"

using accountstest::CommandResult;
using accountstest::runBbshost;

namespace {

// Only a directory without a board is told to make one.
TEST(ServeStart, HintOnlyWithoutBoard) {
    const std::string initHint =
        "make a data directory with: " + std::filesystem::canonical(BBSHOST_PATH).string() +
        " init ";
    struct Case {
        const char* what;
        const char* configuration;  // bbshost.toml's text; null: no such file
        bool hinted;
    };
    const Case cases[] = {
        {"no bbshost.toml", nullptr, true},
        {"a setting out of bounds", "port = 0\n", false},
        {"a name that is no setting", "prot = 2323\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        accountstest::TempDir dir;
        if (c.configuration) std::ofstream(dir.path("bbshost.toml")) << c.configuration;
        const CommandResult run = runBbshost({"serve", dir.root().string()});
        EXPECT_EQ(run.status, 1) << run.err;
        EXPECT_NE(run.err.find("bbshost.toml"), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find(initHint + dir.root().string()) != std::string::npos, c.hinted)
            << run.err;
        EXPECT_EQ(run.err.find("with: bbshost init"), std::string::npos)
            << "bbshost is not on the PATH: " << run.err;
    }
}

}  // namespace
