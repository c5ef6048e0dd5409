// The data directory's lock: one holder at a time, the holder's process id for the refusal,
// released when its holder goes (also when that is another process that ends), and asked
// about without being taken.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "AccountsTestSupport.h"
#include "board/DataDirectoryLock.h"

using server::dataDirectoryInUse;
using server::DataDirectoryLock;

namespace {

// One holder at a time and the others are told who.
TEST(DirLock, OneHolderOthersTold) {
    accountstest::TempDir dir;
    const std::string directory = dir.root().string();
    EXPECT_FALSE(dataDirectoryInUse(directory)) << "no board ever ran here";
    std::string cause;
    {
        DataDirectoryLock first;
        ASSERT_TRUE(first.acquire(directory, cause)) << cause;
        long holder = 0;
        EXPECT_TRUE(dataDirectoryInUse(directory, &holder));
        EXPECT_EQ(holder, static_cast<long>(::getpid()));
        DataDirectoryLock second;
        EXPECT_FALSE(second.acquire(directory, cause));
        EXPECT_FALSE(second.held());
        EXPECT_NE(cause.find("in use by another board (process " + std::to_string(::getpid())),
                  std::string::npos)
            << cause;
        EXPECT_NE(cause.find(directory), std::string::npos) << cause;
        struct stat info {};
        ASSERT_EQ(::stat(dir.path(server::DATA_DIRECTORY_LOCK_FILE).c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0600u);
    }
    EXPECT_FALSE(dataDirectoryInUse(directory)) << "released with its holder";
    DataDirectoryLock again;
    EXPECT_TRUE(again.acquire(directory, cause)) << cause;
}

// A holder that ends leaves no stale lock.
TEST(DirLock, NoStaleLock) {
    accountstest::TempDir dir;
    const std::string directory = dir.root().string();
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        DataDirectoryLock lock;
        std::string cause;
        const char held = lock.acquire(directory, cause) ? 'y' : 'n';
        (void)!::write(ready[1], &held, 1);
        ::pause();  // holds the lock until killed
        _exit(0);
    }
    char held = 0;
    ASSERT_EQ(::read(ready[0], &held, 1), 1);
    ASSERT_EQ(held, 'y');
    long holder = 0;
    EXPECT_TRUE(dataDirectoryInUse(directory, &holder));
    EXPECT_EQ(holder, static_cast<long>(child));
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    ::close(ready[0]);
    ::close(ready[1]);
    EXPECT_FALSE(dataDirectoryInUse(directory));
    DataDirectoryLock lock;
    std::string cause;
    EXPECT_TRUE(lock.acquire(directory, cause)) << cause;
}

// A folder where no lock file can be made is reported.
TEST(DirLock, NoLockFileReported) {
    DataDirectoryLock lock;
    std::string cause;
    EXPECT_FALSE(lock.acquire("/nonexistent-folder-of-the-lock-test", cause));
    EXPECT_NE(cause.find("No such file or directory"), std::string::npos) << cause;
}

}  // namespace
