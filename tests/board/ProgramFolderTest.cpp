// Where bbshost finds its companions: beside the program in the build tree's layout, in
// lib/quizmoot/ and share/quizmoot/ of an installed prefix, and the running test program's own
// (the build tree's bin/).
#include "board/ProgramFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/TempFolder.h"

namespace {

namespace fs = std::filesystem;

TEST(ProgramFolder, ByLayout) {
    const testsupport::TempFolder root("qz-layout");
    const struct {
        const char* what;
        std::vector<const char*> folders;  // made under the root
        const char* programs;              // the program's folder, under the root
        const char* modules;               // where the companions are found
        const char* shared;
    } cases[] = {
        {"a build tree's bin", {"build/bin"}, "build/bin", "build/bin", "build/bin"},
        {"an installed prefix",
         {"usr/bin", "usr/share/quizmoot"},
         "usr/bin",
         "usr/lib/quizmoot",
         "usr/share/quizmoot"},
        {"a prefix of another program only",
         {"opt/bin", "opt/share/other"},
         "opt/bin",
         "opt/bin",
         "opt/bin"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const char* folder : c.folders) fs::create_directories(root.path(folder));
        const server::CompanionFolders found =
            server::companionFoldersOf(root.path(c.programs).string());
        EXPECT_EQ(found.programs, root.path(c.programs).string());
        EXPECT_EQ(found.modules, root.path(c.modules).string());
        EXPECT_EQ(found.shared, root.path(c.shared).string());
    }
}

// The test program runs from the build tree's bin/, where bbshost and all it needs lie.
TEST(ProgramFolder, OwnInBuildTree) {
    const server::CompanionFolders found = server::companionFolders();
    EXPECT_EQ(found.shared, server::programFolder());
    EXPECT_TRUE(fs::exists(fs::path(found.shared) / "QZMOOT.MCV"));
    EXPECT_TRUE(fs::exists(fs::path(found.modules) / "QZMOOT.so"));
    EXPECT_TRUE(fs::exists(fs::path(found.programs) / "QZLOAD"));
}

}  // namespace
