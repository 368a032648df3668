// The lock that serialises the writers of a shared file: a second process
// waits for it until the first lets go.
#include "platform/files/filelock.h"
#include "tests/platform/temp_dir.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class FileLockTest : public TempDirTest {
  protected:
    FileLockTest() : TempDirTest("vexlock-") {}
    void SetUp() override {
        TempDirTest::SetUp();
        ASSERT_EQ(pipe(got), 0);
    }
    void TearDown() override {
        close(got[0]);
        close(got[1]);
        TempDirTest::TearDown();
    }
    std::string Path() const { return (dir / "shared.lck").string(); }
    // True when the other process reports the lock within ms milliseconds.
    bool OtherGotItWithin(int ms) {
        pollfd p{got[0], POLLIN, 0};
        if (poll(&p, 1, ms) != 1) return false;
        char c = 0;
        return read(got[0], &c, 1) == 1 && c == 'L';
    }
    int got[2] = {-1, -1};
};

TEST_F(FileLockTest, ASecondProcessWaitsUntilTheHolderLetsGo) {
    pid_t other;
    {
        pc::FileLock lock = pc::LockFile(Path());
        ASSERT_TRUE(lock.Held());
        other = fork();
        ASSERT_GE(other, 0);
        if (other == 0) {
            pc::FileLock mine = pc::LockFile(Path());
            if (!mine.Held() || write(got[1], "L", 1) != 1) _exit(1);
            _exit(0);
        }
        EXPECT_FALSE(OtherGotItWithin(300));
    } // the lock goes with its FileLock
    EXPECT_TRUE(OtherGotItWithin(5000));
    int status = 0;
    ASSERT_EQ(waitpid(other, &status, 0), other);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    // Unlock lets go as well, and the lock can be taken again.
    pc::FileLock again = pc::LockFile(Path());
    EXPECT_TRUE(again.Held());
    again.Unlock();
    EXPECT_FALSE(again.Held());
}

TEST_F(FileLockTest, ALockFileThatCannotBeCreatedGivesNoLock) {
    EXPECT_FALSE(pc::LockFile((dir / "gone" / "shared.lck").string()).Held());
}

} // namespace
