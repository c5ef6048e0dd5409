// The simulated power cut itself: a program under the sync interposer writes, syncs, renames
// and removes files (powercut_files), then the cut leaves exactly what a disk keeps that loses
// everything not synced: a file's data as of its last sync, a folder's entries as of the
// folder's last sync.
#include "tests/powercut/PowerCutRig.h"

#include <spawn.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace powercut {
namespace {

using Files = std::map<std::string, std::string>;  // name -> content

struct ImageCase {
    const char* name;
    Files before;  // on disk and synced when the program starts
    std::vector<std::string> operations;
    Files after;  // what the cut leaves
};

const ImageCase CASES[] = {
    {"NewFileUnsynced", {}, {"write", "a", "one"}, {}},
    {"FileAndFolderSynced", {}, {"write", "a", "one", "sync", "a", "syncfolder"}, {{"a", "one"}}},
    {"FileSyncedFolderNot", {}, {"write", "a", "one", "sync", "a"}, {}},
    {"FolderSyncedFileNot", {}, {"write", "a", "one", "syncfolder"}, {{"a", ""}}},
    {"ChangeUnsynced", {{"b", "old"}}, {"write", "b", "new"}, {{"b", "old"}}},
    {"ChangeDatasynced", {{"b", "old"}}, {"write", "b", "new", "datasync", "b"}, {{"b", "new"}}},
    {"AppendAfterSync",
     {},
     {"write", "a", "one", "sync", "a", "syncfolder", "append", "a", "two"},
     {{"a", "one"}}},
    {"RenameFolderUnsynced",
     {{"b", "old"}},
     {"write", "t", "new", "sync", "t", "rename", "t", "b"},
     {{"b", "old"}}},
    {"RenameFolderSynced",
     {{"b", "old"}},
     {"write", "t", "new", "sync", "t", "rename", "t", "b", "syncfolder"},
     {{"b", "new"}}},
    {"RemoveFolderUnsynced", {{"b", "old"}}, {"remove", "b"}, {{"b", "old"}}},
    {"RemoveFolderSynced", {{"b", "old"}}, {"remove", "b", "syncfolder"}, {}},
};

// Runs powercut_files on `folder` under the image; its exit status.
int runUnderImage(const PowerCutRig& rig, const std::vector<std::string>& operations) {
    std::vector<std::string> words = {FILE_SCRIPT_PATH, rig.image().folder};
    words.insert(words.end(), operations.begin(), operations.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    std::vector<std::string> variables = rig.environment();
    std::vector<char*> envp;
    for (std::string& variable : variables) envp.push_back(variable.data());
    for (char** inherited = environ; *inherited != nullptr; ++inherited) envp.push_back(*inherited);
    envp.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

Files filesIn(const std::filesystem::path& folder) {
    Files files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        std::ifstream in(entry.path(), std::ios::binary);
        std::stringstream content;
        content << in.rdbuf();
        files[entry.path().filename().string()] = content.str();
    }
    return files;
}

class Image : public testing::TestWithParam<ImageCase> {};

TEST_P(Image, Cut) {
    const ImageCase& test = GetParam();
    testsupport::TempFolder folder("powercut-folder");
    for (const auto& [name, content] : test.before)
        std::ofstream(folder.path(name), std::ios::binary) << content;
    PowerCutRig rig(folder.root().string());
    std::string cause;
    ASSERT_TRUE(rig.baseline(cause)) << cause;
    ASSERT_EQ(runUnderImage(rig, test.operations), 0);
    ASSERT_TRUE(rig.cutPower(cause)) << cause;
    EXPECT_EQ(filesIn(folder.root()), test.after);
}

INSTANTIATE_TEST_SUITE_P(, Image, testing::ValuesIn(CASES),
                         [](const testing::TestParamInfo<ImageCase>& param) {
                             return std::string(param.param.name);
                         });

}  // namespace
}  // namespace powercut
