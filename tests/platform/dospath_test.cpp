// DOS paths on a case-sensitive file system.
#include "platform/runtime/dos.h"
#include "tests/platform/temp_dir.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <thread>

namespace fs = std::filesystem;

namespace {

class DosPathTest : public TempDirTest {
  protected:
    DosPathTest() : TempDirTest("vexpath-") {}
    void SetUp() override {
        TempDirTest::SetUp();
        fs::create_directories(root / "RA" / "Node1");
        std::ofstream(root / "RA" / "CONFIG.RA") << "x";
        std::ofstream(root / "RA" / "Node1" / "EXITINFO.BBS") << "x";
        std::ofstream(root / "RA" / "Node1" / "dorinfo1.def") << "x";
        old = fs::current_path();
        fs::current_path(root / "RA" / "Node1");
    }
    void TearDown() override {
        fs::current_path(old);
        TempDirTest::TearDown();
        unsetenv("VEX_DRIVE_D");
    }
    const fs::path& root = dir; // the top of the tree
    fs::path old;
};

TEST_F(DosPathTest, NamesAreFoundWithoutRegardToCase) {
    std::string r = root.string();
    struct Case {
        std::string dos, host;
    } cases[] = {
        {"exitinfo.bbs", "EXITINFO.BBS"},
        {"DORINFO1.DEF", "dorinfo1.def"},
        {r + "\\ra\\config.ra", r + "/RA/CONFIG.RA"},
        {r + "/ra\\\\CONFIG.RA", r + "/RA/CONFIG.RA"}, // RA with a trailing backslash
        {"..\\config.ra", "../CONFIG.RA"},
        {r + "\\RA\\NODE1\\EXITINFO.BBS", r + "/RA/Node1/EXITINFO.BBS"},
        {"newfile.dat", "newfile.dat"},                      // missing: kept as written
        {r + "\\nodir\\File.X", r + "/nodir/File.X"},        // missing directory: kept
        {"C:" + r + "\\ra\\CONFIG.RA", r + "/RA/CONFIG.RA"}, // drive C is the root
    };
    for (const auto& c : cases) {
        std::string got = pc::HostPath(c.dos);
        // Collapse doubled slashes for comparison; the kernel treats them as one.
        std::string norm;
        for (char ch : got)
            if (!(ch == '/' && !norm.empty() && norm.back() == '/')) norm += ch;
        EXPECT_EQ(norm, c.host) << c.dos;
    }
}

// A name found once by a search is looked for again where it was, but only
// while it is still there: renamed or removed, the directory is searched
// afresh, and a name that exists as written is always taken as written.
TEST_F(DosPathTest, ANameFoundBeforeIsFoundAgainAfterItChangesCase) {
    EXPECT_EQ(pc::HostPath("exitinfo.bbs"), "EXITINFO.BBS");
    fs::rename("EXITINFO.BBS", "ExitInfo.Bbs");
    EXPECT_EQ(pc::HostPath("exitinfo.bbs"), "ExitInfo.Bbs");
    std::ofstream("exitinfo.bbs") << "y";
    EXPECT_EQ(pc::HostPath("exitinfo.bbs"), "exitinfo.bbs");
    fs::remove("exitinfo.bbs");
    fs::remove("ExitInfo.Bbs");
    EXPECT_EQ(pc::HostPath("EXITINFO.bbs"), "EXITINFO.bbs"); // gone: kept as written
    std::string r = root.string();
    EXPECT_EQ(pc::HostPath(r + "\\ra\\node1\\DORINFO1.DEF"), r + "/RA/Node1/dorinfo1.def");
    fs::rename(root / "RA" / "Node1", root / "RA" / "NODE1");
    EXPECT_EQ(pc::HostPath(r + "\\ra\\node1\\DORINFO1.DEF"), r + "/RA/NODE1/dorinfo1.def");
}

// A directory read for one search serves the searches after it while the
// directory stays as it was; a name made, renamed or removed after the
// reading is seen at the next search, also one that was missing before.
TEST_F(DosPathTest, ASearchAfterTheDirectoryChangedSeesTheChange) {
    const std::string d = (root / "RA").string();
    std::this_thread::sleep_for(std::chrono::milliseconds(80)); // the directory settled
    EXPECT_EQ(pc::HostPath(d + "\\config.ra"), d + "/CONFIG.RA");
    EXPECT_EQ(pc::HostPath(d + "\\vexline.var"), d + "/vexline.var"); // missing
    fs::create_directory(root / "RA" / "VEXLINE.VAR");
    EXPECT_EQ(pc::HostPath(d + "\\vexline.var"), d + "/VEXLINE.VAR");
    std::this_thread::sleep_for(std::chrono::milliseconds(80));
    EXPECT_EQ(pc::HostPath(d + "\\Other.Txt"), d + "/Other.Txt"); // read again, settled
    fs::rename(root / "RA" / "CONFIG.RA", root / "RA" / "Config.Ra");
    std::ofstream(root / "RA" / "OTHER.TXT") << "x";
    EXPECT_EQ(pc::HostPath(d + "\\other.txt"), d + "/OTHER.TXT");
    EXPECT_EQ(pc::HostPath(d + "\\config.ra"), d + "/Config.Ra");
    fs::remove(root / "RA" / "OTHER.TXT");
    EXPECT_EQ(pc::HostPath(d + "\\other.txt"), d + "/other.txt");
}

TEST_F(DosPathTest, ADriveLetterMapsToItsConfiguredDirectory) {
    setenv("VEX_DRIVE_D", (root / "RA").c_str(), 1);
    EXPECT_EQ(pc::HostPath("D:\\config.ra"), (root / "RA" / "CONFIG.RA").string());
    EXPECT_EQ(pc::DosPath((root / "RA" / "CONFIG.RA").string()), "D:\\CONFIG.RA");
}

TEST_F(DosPathTest, DotDotStopsAtTheRootOfADrive) {
    setenv("VEX_DRIVE_D", (root / "RA").c_str(), 1);
    std::string ra = (root / "RA").string() + "/";
    struct Case {
        const char* dos;
        std::string host;
    } cases[] = {
        {"D:\\..\\..\\etc\\passwd", ra + "etc/passwd"},
        {"D:\\node1\\..\\config.ra", ra + "CONFIG.RA"},
        {"D:\\node1\\.\\exitinfo.bbs", ra + "Node1/EXITINFO.BBS"},
        {"D:\\NODE1\\..\\..\\NODE1\\", ra + "Node1/"},
    };
    for (const auto& c : cases) EXPECT_EQ(pc::HostPath(c.dos), c.host) << c.dos;
    EXPECT_EQ(pc::HostPath("..\\config.ra"), "../CONFIG.RA"); // relative: as written
}

TEST_F(DosPathTest, DirectorySearchFindsEntriesByAttribute) {
    pc::SearchRec s;
    pc::FindFirst("exitinfo.bbs", pc::faAnyFile, s);
    EXPECT_EQ(pc::DosError, 0);
    pc::FindFirst("..\\node1", pc::faAnyFile, s);
    EXPECT_EQ(pc::DosError, 0);
    EXPECT_TRUE(s.attr & pc::faDirectory);
    pc::FindFirst("..\\node1", pc::faArchive, s); // directories only when asked for
    EXPECT_NE(pc::DosError, 0);
    pc::FindFirst("*.BBS", pc::faAnyFile, s);
    EXPECT_EQ(pc::DosError, 0);
    EXPECT_EQ(s.name.str(), "EXITINFO.BBS");
    pc::FindFirst("missing.*", pc::faAnyFile, s);
    EXPECT_EQ(pc::DosError, 18);
}

TEST_F(DosPathTest, CurrentDirectoryRoundTripsThroughDosForm) {
    std::string dir = pc::GetDir();
    EXPECT_EQ(dir.substr(0, 3), "C:\\");
    pc::ChDir("..");
    EXPECT_EQ(fs::current_path(), root / "RA");
    pc::ChDir(dir);
    EXPECT_EQ(fs::current_path(), root / "RA" / "Node1");
}

TEST(Environment, NamesMatchInUpperCaseAndComspecAlwaysHasAValue) {
    setenv("vex_Mixed", "yes", 1);
    EXPECT_EQ(pc::GetEnv("VEX_MIXED"), "yes");
    EXPECT_EQ(pc::GetEnv("vex_mixed"), "yes");
    unsetenv("vex_Mixed");
    unsetenv("COMSPEC");
    EXPECT_FALSE(pc::GetEnv("COMSPEC").empty());
    EXPECT_EQ(pc::GetEnv("VEX_NOT_SET_ANYWHERE"), "");
}

} // namespace
