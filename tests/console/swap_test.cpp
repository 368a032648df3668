#include "console/swap.h"
#include <sys/stat.h>

#include "console_fixture.h"
#include "fake_command_processor.h"
#include "platform/pc/intr.h"
#include "platform/pc/pcmem.h"
#include "platform/runtime/dos.h"
#include "platform/runtime/runtime.h"

#include <cstring>
#include <fstream>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace consoletest {
namespace {

const uint32_t ImageStart = pc::Linear(console::SwapImageSeg, 0);
const uint32_t ImageEnd = pc::Linear(console::TopOfMemorySeg, 0);

uint8_t Pattern(uint32_t at) {
    return static_cast<uint8_t>(at * 7 + (at >> 9));
}

// What a stand-in child saw and did.
struct ChildView {
    int runs = 0;
    std::string program, tail;
    std::string swapFile; // host path to look at, empty for none
    bool swapExisted = false;
    unsigned swapMode = 0; // permission bits while the child ran
    std::string swapContent;
};
ChildView child;

void FillImage() {
    for (uint32_t a = ImageStart; a < ImageEnd; ++a) pc::PcMem[a] = Pattern(a);
}
bool ImageIntact() {
    for (uint32_t a = ImageStart; a < ImageEnd; ++a)
        if (pc::PcMem[a] != Pattern(a)) return false;
    return true;
}

// A child that looks at the swap file and then uses all the memory it was
// given, as a large program would.
uint16_t GreedyChild(const std::string& program, const std::string& tail) {
    ++child.runs;
    child.program = program;
    child.tail = tail;
    if (!child.swapFile.empty()) {
        child.swapExisted = kittest::Exists(child.swapFile);
        struct stat st {};
        if (stat(child.swapFile.c_str(), &st) == 0) child.swapMode = st.st_mode & 0777;
        child.swapContent = kittest::ReadBytes(child.swapFile);
    }
    std::memset(&pc::PcMem[ImageStart], 0xEE, ImageEnd - ImageStart);
    return 0;
}

// A child that also cuts the swap file short, so it cannot be read back.
uint16_t TruncatingChild(const std::string& program, const std::string& tail) {
    GreedyChild(program, tail);
    if (truncate(child.swapFile.c_str(), 100) != 0) return 1;
    return 0;
}

class SwapTest : public ConsoleTest {
  protected:
    void SetUp() override {
        ConsoleTest::SetUp();
        child = ChildView{};
        child.swapFile = dir->File("VEX-SWAP.$$$");
        console::Swapper = console::SwapperState{};
        console::InitSwapper();
        FillImage();
    }
    void TearDown() override {
        console::RunChild = console::ExecChild;
        ConsoleTest::TearDown();
    }
    std::string SwapName() const { return dir->DosPath() + "VEX-SWAP.$$$"; }
};

TEST_F(SwapTest, ImageGoesToTheSwapFileOnlyWhileTheChildRunsAndComesBackWhole) {
    console::RunChild = GreedyChild;
    EXPECT_EQ(console::RunSwapped(SwapName(), "door.exe 1"), console::SwapRan);
    EXPECT_EQ(child.runs, 1);
    EXPECT_TRUE(child.swapExisted);
    EXPECT_EQ(child.swapMode, 0600u); // the door's memory is nobody else's to read
    ASSERT_EQ(child.swapContent.size(), ImageEnd - ImageStart);
    bool same = true;
    for (uint32_t i = 0; i < child.swapContent.size() && same; ++i)
        same = static_cast<uint8_t>(child.swapContent[i]) == Pattern(ImageStart + i);
    EXPECT_TRUE(same) << "the swap file holds the image";
    EXPECT_TRUE(ImageIntact());
    EXPECT_FALSE(kittest::Exists(child.swapFile));
    EXPECT_FALSE(console::Swapper.FileAllocated);
    EXPECT_EQ(child.program, pc::GetEnv("COMSPEC"));
    EXPECT_EQ(child.tail, " /C door.exe 1");
}

uint16_t seenBlockSize = 0;
uint8_t seenFreeType = 0;
uint16_t LookingChild(const std::string&, const std::string&) {
    seenBlockSize = pc::MemW(console::DoorPsp - 1, 3);
    seenFreeType = pc::Mem(console::SwapImageSeg, 0);
    return 0;
}

TEST_F(SwapTest, BlockIsShrunkForTheChildAndGrownBack) {
    console::RunChild = LookingChild;
    console::RunSwapped(SwapName(), "x");
    EXPECT_EQ(seenBlockSize, console::SwapImageSeg - console::DoorPsp);
    EXPECT_EQ(seenFreeType, 'Z'); // DOS's free block in the released memory
    EXPECT_EQ(pc::MemW(console::DoorPsp - 1, 3), console::TopOfMemorySeg - console::DoorPsp);
    EXPECT_TRUE(ImageIntact());
}

TEST_F(SwapTest, LongCommandLineIsCutToFillTheTail) {
    console::RunChild = GreedyChild;
    std::string line(200, 'x');
    console::RunSwapped(SwapName(), line);
    EXPECT_EQ(child.tail, " /C " + std::string(122, 'x'));
    EXPECT_EQ(pc::Mem(console::DoorPsp, 0x150), 126);      // length byte of the tail
    EXPECT_EQ(pc::Mem(console::DoorPsp, 0x150 + 127), 13); // carriage return
}

TEST_F(SwapTest, NoRoomForTheImageRunsNothing) {
    console::RunChild = GreedyChild;
    setenv("VEX_DRIVE_Q", "/nonexistent-drive", 1);
    struct Case {
        std::string swapFile;
    } cases[] = {
        {"Q:\\TMP\\X"},                         // the free space of drive Q: is asked: a bad drive
        {dir->DosPath() + "NO-SUCH-DIR\\SWAP"}, // the file cannot be created
        {""},                                   // no file name and no EMS
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.swapFile);
        EXPECT_EQ(console::RunSwapped(c.swapFile, "x"), console::SwapNoRoom);
    }
    unsetenv("VEX_DRIVE_Q");
    EXPECT_EQ(child.runs, 0);
    EXPECT_TRUE(ImageIntact());
}

// What already stands under the swap file's name: a planted link or a file
// that is not the door's is never written through; a leftover swap file of
// the door's own (a door killed while a child ran) is replaced.
TEST_F(SwapTest, TheSwapFileIsMadeNewAndNeverThroughAPlantedName) {
    console::RunChild = GreedyChild;
    const std::string target = dir->File("precious");
    struct Case {
        const char* what;
        bool plantLink, plantOwnFile, plantHardLink;
        uint16_t result;
    } cases[] = {
        {"a symbolic link to another file", true, false, false, console::SwapNoRoom},
        {"a second name of another file", false, false, true, console::SwapNoRoom},
        {"a swap file left behind", false, true, false, console::SwapRan},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        child = ChildView{};
        child.swapFile = dir->File("VEX-SWAP.$$$");
        unlink(child.swapFile.c_str());
        std::ofstream(target) << "the sysop's file";
        chmod(target.c_str(), 0644);
        if (c.plantLink) {
            ASSERT_EQ(symlink(target.c_str(), child.swapFile.c_str()), 0);
        }
        if (c.plantHardLink) {
            ASSERT_EQ(link(target.c_str(), child.swapFile.c_str()), 0);
        }
        if (c.plantOwnFile) std::ofstream(child.swapFile) << "old image";
        EXPECT_EQ(console::RunSwapped(SwapName(), "x"), c.result);
        EXPECT_EQ(child.runs, c.result == console::SwapRan ? 1 : 0);
        EXPECT_TRUE(kittest::ReadBytes(target) == "the sysop's file") << "the target is untouched";
        struct stat st {};
        ASSERT_EQ(stat(target.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0644u);
        EXPECT_TRUE(ImageIntact());
        unlink(child.swapFile.c_str());
    }
}

// The room that counts is that of the file system the swap file goes to, not
// the current directory's. Needs a small file system of its own: a tmpfs,
// which only root may mount.
TEST_F(SwapTest, TheRoomIsCountedWhereTheSwapFileGoes) {
    const std::string small = dir->File("small");
    mkdir(small.c_str(), 0700);
    if (geteuid() != 0 || mount("tmpfs", small.c_str(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "needs root to mount a small tmpfs";
    console::RunChild = GreedyChild;
    char here[4096];
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    // The current directory is full, the swap file's directory has room.
    ASSERT_EQ(chdir(small.c_str()), 0);
    EXPECT_EQ(console::RunSwapped(SwapName(), "x"), console::SwapRan);
    // The current directory has room, the swap file's directory has not.
    ASSERT_EQ(chdir(here), 0);
    child.swapFile = small + "/VEX-SWAP.$$$";
    EXPECT_EQ(console::RunSwapped(pc::DosPath(small) + "\\VEX-SWAP.$$$", "x"), console::SwapNoRoom);
    EXPECT_EQ(child.runs, 1);
    EXPECT_TRUE(ImageIntact());
    umount(small.c_str());
}

TEST_F(SwapTest, RealChildThroughTheCommandProcessor) {
    FakeComspec comspec(dir->Path());
    EXPECT_EQ(console::RunSwapped(SwapName(), "echo hi"), console::SwapRan);
    EXPECT_EQ(comspec.Args(), (std::vector<std::string>{"-c", "echo hi"}));
    EXPECT_NE(comspec.During().find("VEX-SWAP.$$$"), std::string::npos);
    EXPECT_FALSE(kittest::Exists(child.swapFile));
    EXPECT_TRUE(ImageIntact());
}

TEST_F(SwapTest, MissingCommandProcessorGivesTheExecError) {
    FakeComspec comspec(dir->Path());
    setenv("COMSPEC", (dir->Path() + "/no-such-shell").c_str(), 1);
    EXPECT_EQ(console::RunSwapped(SwapName(), "x"), pc::ioFileNotFound);
    EXPECT_FALSE(kittest::Exists(child.swapFile));
    EXPECT_TRUE(ImageIntact());
}

std::string leftName, leftHost;
bool leftPresent = false;
void LeaveSwapFileAndHalt() {
    console::PrepareSwap(ImageEnd, leftName);
    leftPresent = kittest::Exists(leftHost);
    pc::Halt(pc::ExitInactive);
}

TEST_F(SwapTest, ExitProcedureDeletesASwapFileLeftBehind) {
    leftName = SwapName();
    leftHost = child.swapFile;
    EXPECT_EQ(pc::RunAsProgram(LeaveSwapFileAndHalt), pc::ExitInactive);
    EXPECT_TRUE(leftPresent);
    EXPECT_FALSE(kittest::Exists(child.swapFile));
}

using SwapDeathTest = SwapTest;

TEST_F(SwapDeathTest, UnreadableSwapFileEndsTheDoorAtOnce) {
    testing::FLAGS_gtest_death_test_style = "threadsafe";
    console::RunChild = TruncatingChild;
    // The death test's process sets the test up afresh and ends without
    // cleaning up: its temporary directory is made inside this test's.
    const kittest::OwnEnvironment inside(dir->Path());
    EXPECT_EXIT(console::RunSwapped(SwapName(), "x"),
                testing::ExitedWithCode(pc::ExitFileRestoreFailed), "");
}

// --- expanded memory ----------------------------------------------------------------

constexpr uint16_t Frame = 0xD000;
struct FakeEms {
    int freePages = 0;
    bool allocated = false;
    int pages = 0;
    int mapped = -1;
    std::vector<std::vector<uint8_t>> store;
    std::vector<uint32_t> bytesTouched; // per page: the highest byte written + 1
    bool freed = false;
};
FakeEms ems;
pc::IntHandler savedDos = nullptr;

void EmsHandler(pc::Registers& r) {
    auto flush = [] {
        if (ems.mapped >= 0) std::memcpy(ems.store[ems.mapped].data(), &pc::Mem(Frame, 0), 16384);
    };
    switch (pc::Hi(r.ax)) {
    case 0x43:
        if (r.bx > ems.freePages) return pc::SetHi(r.ax, 0x88);
        ems.allocated = true;
        ems.pages = r.bx;
        ems.store.assign(r.bx, std::vector<uint8_t>(16384, 0));
        r.dx = 7;
        return pc::SetHi(r.ax, 0);
    case 0x41: r.bx = Frame; return pc::SetHi(r.ax, 0);
    case 0x44:
        if (r.dx != 7 || r.bx >= ems.pages) return pc::SetHi(r.ax, 0x8A);
        flush();
        ems.mapped = r.bx;
        std::memcpy(&pc::Mem(Frame, 0), ems.store[r.bx].data(), 16384);
        return pc::SetHi(r.ax, 0);
    case 0x45: ems.freed = true; return pc::SetHi(r.ax, 0);
    case 0x47: return pc::SetHi(r.ax, 0);
    case 0x48: flush(); return pc::SetHi(r.ax, 0);
    default: return pc::SetHi(r.ax, 0x84);
    }
}

// Opening EMMXXXX0 succeeds: a manager is there.
void EmsDevice(pc::Registers& r) {
    if (pc::Hi(r.ax) == 0x3D && r.far && std::string(static_cast<char*>(r.far)) == "EMMXXXX0") {
        r.ax = 9;
        r.flags &= static_cast<uint16_t>(~pc::CarryFlag);
        return;
    }
    if (pc::Hi(r.ax) == 0x3E && r.bx == 9) {
        r.flags &= static_cast<uint16_t>(~pc::CarryFlag);
        return;
    }
    savedDos(r);
}

class EmsSwapTest : public SwapTest {
  protected:
    pc::IntHandler savedEms = nullptr;
    void SetUp() override {
        SwapTest::SetUp();
        ems = FakeEms{};
        savedEms = pc::SetIntHandler(0x67, EmsHandler);
        savedDos = pc::SetIntHandler(0x21, EmsDevice);
    }
    void TearDown() override {
        pc::SetIntHandler(0x67, savedEms);
        pc::SetIntHandler(0x21, savedDos);
        console::HeapPtr = ImageEnd;
        SwapTest::TearDown();
    }
};

TEST_F(EmsSwapTest, ImageOfOnePageAndOneByteTakesTwoPages) {
    ems.freePages = 100;
    console::RunChild = GreedyChild;
    console::HeapPtr = ImageStart + 16385;
    EXPECT_EQ(console::RunSwapped(SwapName(), "x"), console::SwapRan);
    EXPECT_EQ(ems.pages, 2);
    EXPECT_FALSE(child.swapExisted) << "no swap file with EMS";
    EXPECT_EQ(ems.store[1][0], Pattern(ImageStart + 16384));
    EXPECT_EQ(ems.store[1][1], 0) << "the second page receives one byte";
    EXPECT_TRUE(ems.freed);
    bool restored = true;
    for (uint32_t a = ImageStart; a < ImageStart + 16385; ++a)
        restored &= pc::PcMem[a] == Pattern(a);
    EXPECT_TRUE(restored);
    EXPECT_EQ(pc::PcMem[ImageStart + 16385], 0xEE) << "beyond the heap top nothing is saved";
}

TEST_F(EmsSwapTest, FullExpandedMemoryFallsBackToTheSwapFile) {
    ems.freePages = 3;
    console::RunChild = GreedyChild;
    EXPECT_EQ(console::RunSwapped(SwapName(), "x"), console::SwapRan);
    EXPECT_FALSE(ems.allocated);
    EXPECT_TRUE(child.swapExisted);
    EXPECT_TRUE(ImageIntact());
}

} // namespace
} // namespace consoletest
