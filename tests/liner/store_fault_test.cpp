// The wall's save when things go wrong: another node holding the lock, a
// full disk, savers killed half-way, and a cycle whose wall has not changed.
#include "kit/state/doorstate.h"
#include "liner/linerstate.h"
#include "platform/pc/clock.h"
#include "platform/runtime/dos.h"
#include "platform/runtime/runtime.h"
#include "records/doorfiles.h"
#include "records/history.h"
#include "records/linerstore.h"
#include "records/wallsync.h"
#include "tests/kit/fixtures.h"
#include "tests/platform/lock_holder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <set>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using liner::LinerStore;
using liner::LinerStoreRecord;
using liner::StoreChange;
using liner::StoreSaved;

class StoreFault : public ::testing::Test {
  protected:
    kittest::TempDir dir{false};

    void SetUp() override { UseDirectory(dir.Path()); }
    void TearDown() override {
        pc::SetClock(nullptr);
        liner::StoreWaitStep = nullptr;
        holder.reset();
    }
    void UseDirectory(const std::string& path) {
        home = path;
        kit::DoorState = kit::DoorStateRecord{};
        kit::DoorState.ProgramDir = pc::DosPath(path) + "\\";
        LinerStore = LinerStoreRecord{};
        liner::LinerStateDefaults();
    }
    std::string DataFile() const { return home + "/vexline.dat"; }
    void WriteDisk(const LinerStoreRecord& s) const {
        kittest::WriteBytes(DataFile(), {reinterpret_cast<const char*>(&s), sizeof s});
    }
    std::string DiskBytes() const { return kittest::ReadBytes(DataFile()); }
    std::vector<std::string> Entries() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(home)) names.push_back(e.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }
    liner::WallFiles Files() const { return liner::WallFilesIn(home); }
    // The caller's new entry, saved by Add.
    void NewEntry(const std::string& name) {
        pending = liner::WallEntry{};
        pending.Name = name;
        pending.Line = "line of " + name;
        pending.Colors = "\x0B";
    }
    liner::StoreSaveResult Add() const { return liner::SaveEntry(Files(), pending, {}); }
    // Another node that takes the wall's lock and keeps it.
    void HoldLockElsewhere() {
        holder = std::make_unique<LockHolder>(home + "/vexline.lck");
        ASSERT_TRUE(holder->Held());
    }

    std::string home;
    std::unique_ptr<LockHolder> holder;
    liner::WallEntry pending;
};

int steps = 0;
void CountStep() {
    ++steps;
}

TEST_F(StoreFault, AHeldLockEndsTheWaitAfterItsBoundWithTheSupervisionRunning) {
    LinerStoreRecord before;
    before.Names[0] = "Old";
    WriteDisk(before);
    const std::string bytes = DiskBytes();
    HoldLockElsewhere();
    pc::FakeClock clock;
    pc::SetClock(&clock);
    liner::StoreWaitStep = CountStep;

    // A new line waits its bound, watching the caller all along, then gives up.
    LinerStore = before;
    NewEntry("Mine");
    steps = 0;
    const int64_t start = clock.MonotonicMs();
    const liner::StoreSaveResult r = Add();
    EXPECT_EQ(r.outcome, StoreSaved::Busy);
    EXPECT_FALSE(r.Saved());
    EXPECT_GE(clock.MonotonicMs() - start, liner::StoreLockWaitMs);
    EXPECT_LE(clock.MonotonicMs() - start, liner::StoreLockWaitMs + 100);
    EXPECT_GE(steps, liner::StoreLockWaitMs / 100);
    EXPECT_EQ(DiskBytes(), bytes);
    EXPECT_TRUE(LinerStore.Names[1].empty()) << "the unsaved line is not shown as saved";
    EXPECT_EQ(LinerStore.Names[0].str(), "Old");

    // The rewrite of a cycle: an unchanged wall needs no lock at all; a
    // missing file is left to the node that holds the lock, without a wait.
    steps = 0;
    EXPECT_EQ(liner::SaveStore(Files(), StoreChange::Rewrite).outcome, StoreSaved::Unchanged);
    fs::remove(DataFile());
    const int64_t again = clock.MonotonicMs();
    EXPECT_EQ(liner::SaveStore(Files(), StoreChange::Rewrite).outcome, StoreSaved::Busy);
    EXPECT_EQ(clock.MonotonicMs(), again);
    EXPECT_EQ(steps, 0);
    EXPECT_FALSE(fs::exists(DataFile()));
}

TEST_F(StoreFault, AStartUpWhileTheLockIsHeldDrawsTheWallInsteadOfWaiting) {
    // LoadFiles creates a missing wall; with the lock held elsewhere it
    // neither waits nor fails.
    kittest::WriteBytes(home + "/vexline.cfg", std::string(sizeof(liner::ConfigRecord), '\0'));
    kittest::TempDir node;
    kittest::WriteExitInfo(node.Path(), kittest::SampleExitInfo());
    kittest::WriteBytes(node.File("CONFIG.RA"), std::string(sizeof(liner::ConfigRaRecord), '\0'));
    setenv("RA", pc::DosPath(node.Path()).c_str(), 1);
    HoldLockElsewhere();
    LinerStore.Names[0] = "Memory";
    EXPECT_EQ(pc::RunAsProgram([] { liner::LoadFiles(); }), 0);
    EXPECT_EQ(LinerStore.Names[0].str(), "Memory");
    unsetenv("RA");
}

TEST_F(StoreFault, ANewLineWithoutAFileGoesOntoTheWallOnce) {
    LinerStore.Names[0] = "First"; // the wall in memory; no file (a start while the lock was held)
    NewEntry("Mine");
    const liner::StoreSaveResult r = Add();
    EXPECT_EQ(r.outcome, StoreSaved::Written);
    LinerStoreRecord disk;
    std::memcpy(static_cast<void*>(&disk), DiskBytes().data(), sizeof disk);
    EXPECT_EQ(disk.Names[0].str(), "First");
    EXPECT_EQ(disk.Names[1].str(), "Mine");
    EXPECT_TRUE(disk.Names[2].empty());
    EXPECT_EQ(r.slot, 2);
}

TEST_F(StoreFault, AnUnchangedWallIsNotWrittenAgain) {
    LinerStoreRecord wall;
    wall.Names[0] = "Kept";
    WriteDisk(wall);
    struct stat before {};
    ASSERT_EQ(stat(DataFile().c_str(), &before), 0);
    EXPECT_EQ(liner::SaveStore(Files(), StoreChange::Rewrite).outcome, StoreSaved::Unchanged);
    EXPECT_EQ(liner::SaveStore(Files(), StoreChange::ScrollIfFull).outcome, StoreSaved::Unchanged);
    struct stat after {};
    ASSERT_EQ(stat(DataFile().c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "the file was replaced";
    EXPECT_EQ(LinerStore.Names[0].str(), "Kept");
    EXPECT_FALSE(fs::exists(home + "/vexline.lck")) << "no lock was taken";

    // A file of another length is not what a save writes: it is replaced.
    kittest::WriteBytes(DataFile(), DiskBytes() + "tail");
    EXPECT_EQ(liner::SaveStore(Files(), StoreChange::Rewrite).outcome, StoreSaved::Written);
    EXPECT_EQ(fs::file_size(DataFile()), sizeof(LinerStoreRecord));
}

TEST_F(StoreFault, TheLockHolderRemovesTemporaryFilesOfKilledSaves) {
    WriteDisk(LinerStoreRecord{});
    for (const char* name : {".vexline.dat.AbC123", ".vexline.dat.zz9ZZ0"})
        kittest::WriteBytes(home + "/" + name, "half a wall");
    for (const char* name : {".vexline.dat.long1234", ".vexline.cfg.AbC123", "vexline.dat.AbC123"})
        kittest::WriteBytes(home + "/" + name, "not ours");
    NewEntry("Mine");
    EXPECT_EQ(Add().outcome, StoreSaved::Written);
    EXPECT_EQ(Entries(), (std::vector<std::string>{".vexline.cfg.AbC123", ".vexline.dat.long1234",
                                                   "vexline.dat", "vexline.dat.AbC123",
                                                   "vexline.hst", "vexline.lck"}));
}

TEST_F(StoreFault, AFullDiskIsAFailedSaveAndKeepsTheOldWall) {
    if (geteuid() != 0) GTEST_SKIP() << "a full disk needs a small tmpfs, which only root mounts";
    kittest::TempDir mountPoint(false);
    if (mount("tmpfs", mountPoint.Path().c_str(), "tmpfs", 0, "size=16k") != 0)
        GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
    struct Unmount {
        std::string at;
        ~Unmount() { umount2(at.c_str(), MNT_DETACH); }
    } unmount{mountPoint.Path()};
    UseDirectory(mountPoint.Path());
    LinerStoreRecord old;
    old.Names[0] = "Old";
    WriteDisk(old);
    const std::string bytes = DiskBytes();
    {
        // Fill what is left.
        int fd = open((home + "/filler").c_str(), O_WRONLY | O_CREAT, 0600);
        std::string block(4096, 'f');
        while (write(fd, block.data(), block.size()) > 0) {
        }
        while (write(fd, block.data(), 1) > 0) {
        }
        close(fd);
    }
    LinerStore = old;
    NewEntry("Mine");
    const liner::StoreSaveResult r = Add();
    EXPECT_EQ(r.outcome, StoreSaved::Failed);
    EXPECT_EQ(r.error, ENOSPC);
    EXPECT_EQ(DiskBytes(), bytes);
    EXPECT_EQ(Entries(), (std::vector<std::string>{"filler", "vexline.dat", "vexline.lck"}));
}

// Eight nodes save at once while some of them are killed at random moments:
// every save that returned is on the wall, the file is always a whole wall
// whose every line is in a whole history, and the next save leaves no
// temporary file.
TEST_F(StoreFault, SaversKilledAtRandomLoseNoCompletedLine) {
    constexpr int Savers = 8, Rounds = 60;
    std::mt19937 rng(12345);
    int leftovers = 0;
    for (int round = 0; round < Rounds; ++round) {
        WriteDisk(LinerStoreRecord{});
        int done[2];
        ASSERT_EQ(pipe(done), 0);
        std::vector<pid_t> savers;
        for (int k = 0; k < Savers; ++k) {
            const unsigned delayUs = rng() % 2000;
            pid_t p = fork();
            ASSERT_GE(p, 0);
            if (p == 0) {
                close(done[0]);
                usleep(delayUs);
                LinerStore = LinerStoreRecord{};
                NewEntry("S" + std::to_string(k));
                if (Add().Saved()) {
                    char c = static_cast<char>('0' + k);
                    if (write(done[1], &c, 1) != 1) _exit(1);
                }
                _exit(0);
            }
            savers.push_back(p);
        }
        close(done[1]);
        // Half of them die at moments spread over the time the saves take.
        std::vector<std::pair<unsigned, int>> kills;
        for (int n = 0; n < Savers / 2; ++n)
            kills.emplace_back(rng() % 6000, static_cast<int>(rng() % Savers));
        std::sort(kills.begin(), kills.end());
        unsigned now = 0;
        for (const auto& [at, k] : kills) {
            usleep(at - now);
            now = at;
            kill(savers[k], SIGKILL);
        }
        for (pid_t p : savers) waitpid(p, nullptr, 0);
        std::set<int> completed;
        char c;
        while (read(done[0], &c, 1) == 1) completed.insert(c - '0');
        close(done[0]);

        const std::string bytes = DiskBytes();
        ASSERT_EQ(bytes.size(), sizeof(LinerStoreRecord)) << "round " << round;
        LinerStoreRecord wall;
        std::memcpy(static_cast<void*>(&wall), bytes.data(), sizeof wall);
        std::set<int> onWall;
        bool ended = false;
        for (int s = 0; s < liner::SlotCount; ++s) {
            const std::string name = wall.Names[s].str();
            if (name.empty()) {
                ended = true;
                continue;
            }
            EXPECT_FALSE(ended) << "a gap in the wall, round " << round;
            ASSERT_EQ(name.size(), 2u) << name;
            const int k = name[1] - '0';
            EXPECT_EQ(wall.Lines[s].str(), "line of " + name);
            EXPECT_TRUE(onWall.insert(k).second) << "twice: " << name;
        }
        for (int k : completed)
            EXPECT_TRUE(onWall.count(k)) << "completed save of S" << k << " lost, round " << round;
        for (const auto& e : Entries())
            if (e.rfind(".vexline.dat.", 0) == 0) ++leftovers;
        // The history is whole and holds every line of the wall.
        liner::HistoryFile history;
        ASSERT_TRUE(history.OpenToRead(home + "/vexline.hst")) << history.Problem();
        EXPECT_EQ(history.Problem(), "") << "round " << round;
        for (uint32_t n : liner::NumberWall(history, wall).numbers)
            EXPECT_NE(n, 0u) << "a line of the wall is not in the history, round " << round;

        LinerStore = wall;
        NewEntry("Next");
        ASSERT_EQ(Add().outcome, StoreSaved::Written);
        for (const auto& e : Entries())
            EXPECT_NE(e.rfind(".vexline.dat.", 0), 0u) << "left after the next save: " << e;
    }
    std::printf("temporary files left by killed saves before the next save: %d\n", leftovers);
}

// A lock that cannot be taken is a failed save, said as such: six nodes
// saving at once with the lock file a directory, a link to nowhere that can
// be made, or root's file while the doors run as another user, each get
// NoLock and the wall stays as it was (before, every save went ahead
// unlocked and five lines of six were lost). A door directory that serves a
// single node may say so and save without the lock.
TEST_F(StoreFault, ALockThatCannotBeTakenIsAFailedSaveForEveryNode) {
    constexpr int Savers = 6;
    constexpr uid_t Nobody = 65534;
    const std::string lck = home + "/vexline.lck";
    struct Case {
        const char* what;
        std::function<void()> plant;
        bool asNobody;
        int error;
    };
    const std::vector<Case> cases = {
        {"a directory", [&] { fs::create_directory(lck); }, false, EISDIR},
        {"a link into a missing directory", [&] { fs::create_symlink("gone/vexline.lck", lck); },
         false, ENOENT},
        {"root's 0644 file, doors run as nobody",
         [&] {
             kittest::WriteBytes(lck, "");
             chmod(lck.c_str(), 0644);
             chown(home.c_str(), Nobody, Nobody);
             chown(DataFile().c_str(), Nobody, Nobody);
         },
         true, EACCES},
    };
    for (const auto& c : cases) {
        if (c.asNobody && geteuid() != 0) continue; // needs root to be another user
        fs::remove_all(lck);
        WriteDisk(LinerStoreRecord{});
        c.plant();
        const std::string before = DiskBytes();
        std::vector<pid_t> savers;
        for (int k = 0; k < Savers; ++k) {
            pid_t p = fork();
            ASSERT_GE(p, 0);
            if (p == 0) {
                if (c.asNobody && (setresgid(Nobody, Nobody, Nobody) != 0 ||
                                   setresuid(Nobody, Nobody, Nobody) != 0))
                    _exit(9);
                LinerStore = LinerStoreRecord{};
                NewEntry("S" + std::to_string(k));
                const auto r = Add();
                _exit(r.outcome == StoreSaved::NoLock && r.error == c.error ? 0 : 1);
            }
            savers.push_back(p);
        }
        for (pid_t p : savers) {
            int status = 0;
            ASSERT_EQ(waitpid(p, &status, 0), p);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << c.what;
        }
        EXPECT_EQ(DiskBytes(), before) << c.what;
        chown(home.c_str(), 0, 0);
    }

    // One node only: the save goes ahead without the lock.
    fs::remove_all(lck);
    fs::create_directory(lck);
    setenv("VEX_SINGLE_NODE", "ON", 1);
    LinerStore = LinerStoreRecord{};
    NewEntry("Alone");
    EXPECT_EQ(Add().outcome, StoreSaved::Written);
    unsetenv("VEX_SINGLE_NODE");
    EXPECT_EQ(LinerStore.Names[0].str(), "Alone");
}

} // namespace
