// Where the door keeps the files it writes: next to its program, or in the
// directory that the program directory's vexline.var stands for (as the
// package lays it out: the program where the door's account may not write,
// the wall where it may).
#include "kit/state/datadir.h"
#include "kit/state/debuglog.h"
#include "kit/state/doorstate.h"
#include "tests/kit/fixtures.h"

#include "platform/runtime/dos.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

class DataDirTest : public ::testing::Test {
  protected:
    kittest::TempDir program{false}, elsewhere{false};

    void SetUp() override {
        kit::DoorState = kit::DoorStateRecord{};
        kit::DoorState.ProgramDir = program.DosPath();
    }
    std::string VarPath() const { return program.File("vexline.var"); }
};

TEST_F(DataDirTest, TheProgramDirectoryUnlessVexlineVarIsADirectory) {
    enum class Var { None, Directory, LinkToDirectory, File, DanglingLink, LinkToFile };
    const struct {
        Var var;
        bool elsewhere; // the files go to the directory vexline.var stands for
    } cases[] = {
        {Var::None, false}, {Var::Directory, true},     {Var::LinkToDirectory, true},
        {Var::File, false}, {Var::DanglingLink, false}, {Var::LinkToFile, false},
    };
    for (const auto& c : cases) {
        fs::remove_all(VarPath());
        std::string target;
        switch (c.var) {
        case Var::None: break;
        case Var::Directory:
            fs::create_directory(VarPath());
            target = VarPath();
            break;
        case Var::LinkToDirectory:
            fs::create_directory_symlink(elsewhere.Path(), VarPath());
            target = elsewhere.Path();
            break;
        case Var::File: kittest::WriteBytes(VarPath(), "not a directory"); break;
        case Var::DanglingLink: fs::create_symlink(elsewhere.File("gone"), VarPath()); break;
        case Var::LinkToFile:
            kittest::WriteBytes(elsewhere.File("plain"), "x");
            fs::create_symlink(elsewhere.File("plain"), VarPath());
            break;
        }
        const std::string dir = kit::DataDir();
        ASSERT_FALSE(dir.empty());
        EXPECT_EQ(dir.back(), '\\') << static_cast<int>(c.var);
        const std::string host = pc::HostPath(dir + "x");
        const std::string expected = (c.elsewhere ? target : program.Path()) + "/x";
        EXPECT_EQ(fs::weakly_canonical(host), fs::weakly_canonical(expected))
            << static_cast<int>(c.var);
    }
}

TEST_F(DataDirTest, TheDebugLogGoesWhereTheWallGoes) {
    fs::create_directory_symlink(elsewhere.Path(), VarPath());
    kit::DoorState.DebugLog = true;
    kit::DoorState.ThisNode = "007";
    kit::WriteLog("a line");
    EXPECT_TRUE(kittest::Exists(elsewhere.File("DEBUG007.WKD")));
    EXPECT_FALSE(kittest::Exists(program.File("DEBUG007.WKD")));
}

} // namespace
