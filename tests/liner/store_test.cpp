// Saving the wall and the activity file: entries other nodes saved are never
// lost, the file is replaced whole, USERDOES stays in the system directory.
#include "kit/state/doorstate.h"
#include "liner/linerstate.h"
#include "liner/userdoes.h"
#include "platform/runtime/dos.h"
#include "records/doorfiles.h"
#include "records/linerstore.h"
#include "tests/kit/fixtures.h"
#include "tests/platform/lock_holder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using liner::LinerStore;
using liner::LinerStoreRecord;
using liner::StoreChange;

LinerStoreRecord Wall(int filled, const std::string& prefix = "N") {
    LinerStoreRecord s;
    for (int k = 0; k < filled; ++k) {
        s.Names[k] = prefix + std::to_string(k + 1);
        s.Lines[k] = "line " + std::to_string(k + 1);
        s.Colors[k] = std::string(6, static_cast<char>(1 + k % 15));
    }
    return s;
}

std::vector<std::string> Names(const LinerStoreRecord& s) {
    std::vector<std::string> names;
    for (const auto& n : s.Names)
        if (!n.empty()) names.push_back(n.str());
    return names;
}

class Store : public ::testing::Test {
  protected:
    kittest::TempDir dir{false};

    void SetUp() override {
        kit::DoorState = kit::DoorStateRecord{};
        kit::DoorState.ProgramDir = pc::DosPath(dir.Path()) + "\\";
        LinerStore = LinerStoreRecord{};
        liner::LinerStateDefaults();
    }
    std::string DataFile() const { return dir.File("vexline.dat"); }
    void WriteDisk(const LinerStoreRecord& s) const {
        kittest::WriteBytes(DataFile(), {reinterpret_cast<const char*>(&s), sizeof s});
    }
    LinerStoreRecord Disk() const {
        LinerStoreRecord s;
        std::string bytes = kittest::ReadBytes(DataFile());
        EXPECT_EQ(bytes.size(), sizeof s);
        if (bytes.size() == sizeof s) std::memcpy(static_cast<void*>(&s), bytes.data(), sizeof s);
        return s;
    }
    liner::WallFiles Files() const { return liner::WallFilesIn(dir.Path()); }
    // The caller's entry.
    static liner::WallEntry NewEntry(const std::string& name) {
        liner::WallEntry e;
        e.Name = name;
        e.Line = "hello from " + name;
        e.Colors = "\x0B\x0C";
        return e;
    }
};

TEST_F(Store, PlaceEntryTakesTheFirstFreeSlotOrScrollsAFullWall) {
    const struct {
        int filled, slot;
        std::string first;
    } cases[] = {{0, 1, "New"}, {5, 6, "N1"}, {12, 13, "N1"}, {13, 13, "N2"}};
    for (const auto& c : cases) {
        LinerStoreRecord s = Wall(c.filled);
        liner::WallEntry e;
        e.Name = "New";
        e.Line = "x";
        e.Colors = "\x05";
        EXPECT_EQ(liner::PlaceEntry(s, e), c.slot) << c.filled;
        EXPECT_EQ(s.Names[0].str(), c.first) << c.filled;
        EXPECT_EQ(s.Names[c.slot - 1].str(), "New");
        EXPECT_EQ(s.Colors[c.slot - 1].str(), "\x05");
    }
}

TEST_F(Store, AnEntryAnotherNodeSavedMeanwhileIsKept) {
    LinerStore = Wall(2); // what this node read when it drew the wall
    WriteDisk(Wall(3));   // another node has added N3 since
    // This caller's entry would have gone into slot 3 of the wall it saw.
    EXPECT_EQ(liner::SaveEntry(Files(), NewEntry("Mine"), {}).slot, 4);
    EXPECT_EQ(Names(Disk()), (std::vector<std::string>{"N1", "N2", "N3", "Mine"}));
    EXPECT_EQ(Disk().Colors[3].str(), "\x0B\x0C");
    EXPECT_EQ(Names(LinerStore), Names(Disk()));
}

TEST_F(Store, AnEntryForAWallThatFilledMeanwhileScrollsIt) {
    LinerStore = Wall(12);
    WriteDisk(Wall(13));
    liner::SaveEntry(Files(), NewEntry("Mine"), {});
    LinerStoreRecord d = Disk();
    EXPECT_EQ(d.Names[0].str(), "N2");
    EXPECT_EQ(d.Names[11].str(), "N13");
    EXPECT_EQ(d.Names[12].str(), "Mine");
}

TEST_F(Store, ScrollIfFullScrollsOnlyAFullWallOnDisk) {
    WriteDisk(Wall(13));
    liner::SaveStore(Files(), StoreChange::ScrollIfFull);
    EXPECT_EQ(Names(Disk()).front(), "N2");
    EXPECT_TRUE(Disk().Names[12].empty());
    // Another node has scrolled already: nothing more is dropped.
    liner::SaveStore(Files(), StoreChange::ScrollIfFull);
    EXPECT_EQ(Names(Disk()).front(), "N2");
    EXPECT_EQ(Names(Disk()).size(), 12u);
}

TEST_F(Store, RewriteCreatesAMissingFileWholeAndKeepsTheFileMode) {
    LinerStore = Wall(1, "Mem");
    liner::SaveStore(Files(), StoreChange::Rewrite);
    EXPECT_EQ(Names(Disk()), std::vector<std::string>{"Mem1"});
    EXPECT_EQ(fs::file_size(DataFile()), 4524u);

    chmod(DataFile().c_str(), 0640);
    WriteDisk(Wall(2, "Disk")); // what is on disk wins over the copy in memory
    liner::SaveStore(Files(), StoreChange::Rewrite);
    EXPECT_EQ(Names(Disk()), (std::vector<std::string>{"Disk1", "Disk2"}));
    EXPECT_EQ(fs::status(DataFile()).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    for (const auto& entry : fs::directory_iterator(dir.Path())) {
        std::string name = entry.path().filename();
        EXPECT_TRUE(name == "vexline.dat" || name == "vexline.lck") << name;
    }
}

// The save's wait for the lock: its first step lets the other node go on.
LockHolder* waitedFor = nullptr;
int waitSteps = 0;
void LetTheOtherNodeGo() {
    if (waitSteps++ == 0 && waitedFor) waitedFor->LetGo();
}

TEST_F(Store, ASaveWaitsForTheLockAndPlacesItsEntryIntoWhatIsOnDiskThen) {
    WriteDisk(Wall(1));
    LinerStore = Wall(1);
    // Another node holds the lock; let go, it saves its entry and lets go
    // of the lock.
    const std::string data = dir.File("vexline.dat");
    LockHolder other(dir.File("vexline.lck"), [data] {
        LinerStoreRecord s = Wall(2);
        s.Names[1] = "Other";
        int fd = open(data.c_str(), O_WRONLY | O_TRUNC);
        return fd >= 0 && write(fd, &s, sizeof s) == static_cast<ssize_t>(sizeof s) &&
               close(fd) == 0;
    });
    ASSERT_TRUE(other.Held());
    waitedFor = &other;
    waitSteps = 0;
    liner::StoreWaitStep = LetTheOtherNodeGo;
    const liner::StoreSaveResult r = liner::SaveEntry(Files(), NewEntry("Mine"), {});
    liner::StoreWaitStep = nullptr;
    waitedFor = nullptr;
    EXPECT_TRUE(r.Saved());
    EXPECT_GE(waitSteps, 1) << "the save did not wait for the lock";
    EXPECT_TRUE(other.Done());
    EXPECT_EQ(Names(Disk()), (std::vector<std::string>{"N1", "Other", "Mine"}));
}

TEST_F(Store, WithVexlineVarTheWallItsLockAndTemporariesStayOutOfTheProgramDirectory) {
    // As the package lays it out: vexline.var in the program directory
    // stands for the directory the door may write.
    kittest::TempDir state{false};
    fs::create_directory_symlink(state.Path(), dir.File("vexline.var"));
    kittest::WriteBytes(state.File(".vexline.dat.AbC123"), "a save that was killed");
    LinerStore = Wall(1);
    liner::SaveStore(liner::DoorWallFiles(), StoreChange::Rewrite);
    EXPECT_TRUE(liner::SaveEntry(liner::DoorWallFiles(), NewEntry("Mine"), {}).Saved());

    LinerStoreRecord s;
    const std::string bytes = kittest::ReadBytes(state.File("vexline.dat"));
    ASSERT_EQ(bytes.size(), sizeof s);
    std::memcpy(static_cast<void*>(&s), bytes.data(), sizeof s);
    EXPECT_EQ(Names(s), (std::vector<std::string>{"N1", "Mine"}));
    std::vector<std::string> inState, inProgram;
    for (const auto& e : fs::directory_iterator(state.Path()))
        inState.push_back(e.path().filename());
    for (const auto& e : fs::directory_iterator(dir.Path()))
        inProgram.push_back(e.path().filename());
    std::sort(inState.begin(), inState.end());
    EXPECT_EQ(inState, (std::vector<std::string>{"vexline.dat", "vexline.hst", "vexline.lck"}));
    EXPECT_EQ(inProgram, std::vector<std::string>{"vexline.var"});
}

TEST_F(Store, UserDoesStaysInTheSystemDirectory) {
    liner::ConfigRa = liner::ConfigRaRecord{};
    liner::ConfigRa.SystemPath = pc::DosPath(dir.Path()) + "\\";
    const struct {
        std::string param;
        bool used;
    } cases[] = {
        {"1", true},    {"12", true},    {"node7", true}, {"../x", false}, {"..", false},
        {"a/b", false}, {"a\\b", false}, {"1..2", false}, {"/N1", false},
    };
    for (const auto& c : cases) {
        std::string argv0 = "vexline", argv1 = c.param;
        char* argv[] = {argv0.data(), argv1.data()};
        pc::SetArgs(2, argv);
        EXPECT_EQ(!liner::UserDoesName().empty(), c.used) << c.param;
    }

    // A parameter that climbs out of the directory deletes nothing there.
    fs::create_directories(dir.File("sys"));
    liner::ConfigRa.SystemPath = pc::DosPath(dir.File("sys")) + "\\";
    kittest::WriteBytes(dir.File("victim"), "keep me");
    std::string argv0 = "vexline", argv1 = "1\\..\\..\\victim";
    char* argv[] = {argv0.data(), argv1.data()};
    pc::SetArgs(2, argv);
    liner::WriteUserDoes(liner::ActivityText);
    liner::DeleteUserDoes();
    EXPECT_EQ(kittest::ReadBytes(dir.File("victim")), "keep me");
    EXPECT_TRUE(fs::is_empty(dir.File("sys")));

    // A plain node number writes the activity line and the end deletes it.
    std::string node = "3";
    char* argv3[] = {argv0.data(), node.data()};
    pc::SetArgs(2, argv3);
    liner::WriteUserDoes(liner::ActivityText);
    EXPECT_EQ(kittest::ReadBytes(dir.File("sys/USERDOES.3")),
              std::string(liner::ActivityText) + "\r\n");
    liner::DeleteUserDoes();
    EXPECT_FALSE(fs::exists(dir.File("sys/USERDOES.3")));
}

} // namespace
