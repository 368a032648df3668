// Files handed over through a directory: whole or not at all, never over
// another file, no temporary file left; flag files taken by one alone.
#include "platform/files/newfile.h"
#include "tests/platform/temp_dir.h"

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

class NewFileTest : public TempDirTest {
  protected:
    NewFileTest() : TempDirTest("vexnewfile-") {}
    std::string Get(const fs::path& p) const {
        std::ifstream in(p, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    size_t Entries() const {
        return static_cast<size_t>(
            std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
    }
};

TEST_F(NewFileTest, ANewFileAppearsWholeWithTheUmaskedMode) {
    const mode_t old = umask(022);
    const std::string path = (dir / "0000abcd.pkt").string();
    ASSERT_TRUE(pc::CreateNewFile(path, "packet", 6));
    umask(old);
    EXPECT_EQ(Get(path), "packet");
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    EXPECT_EQ(Entries(), 1u); // no temporary file left
}

TEST_F(NewFileTest, ATakenNameIsNeverOverwritten) {
    const std::string path = (dir / "0000abcd.pkt").string();
    std::ofstream(path) << "first";
    errno = 0;
    EXPECT_FALSE(pc::CreateNewFile(path, "second", 6));
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(Get(path), "first");
    EXPECT_EQ(Entries(), 1u);
    fs::create_symlink("/nonexistent-target", dir / "link.pkt");
    EXPECT_FALSE(pc::CreateNewFile((dir / "link.pkt").string(), "x", 1));
    EXPECT_FALSE(fs::exists("/nonexistent-target"));
}

TEST_F(NewFileTest, AFileInADirectoryThatIsNotThereFailsCleanly) {
    EXPECT_FALSE(pc::CreateNewFile((dir / "missing" / "x.pkt").string(), "x", 1));
    EXPECT_EQ(errno, ENOENT);
}

TEST_F(NewFileTest, AFlagIsTakenByOneAlone) {
    const std::string flag = (dir / "00010064.bsy").string();
    ASSERT_TRUE(pc::CreateFlagFile(flag, "vexline\n"));
    EXPECT_EQ(Get(flag), "vexline\n");
    errno = 0;
    EXPECT_FALSE(pc::CreateFlagFile(flag, "other\n"));
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(Get(flag), "vexline\n");
    fs::create_symlink(dir / "elsewhere", dir / "link.bsy");
    EXPECT_FALSE(pc::CreateFlagFile((dir / "link.bsy").string(), "x"));
    EXPECT_FALSE(fs::exists(dir / "elsewhere"));
}

} // namespace
