// vexline.cfg that cannot be used, and a directory that cannot be written:
// the run-time error report and its exit code, and the old file kept; a
// writable file in such a directory is saved in place.
#include "session.h"

#include <filesystem>
#include <regex>
#include <sys/stat.h>
#include <unistd.h>

using namespace vexcfgtest;

namespace {

namespace fs = std::filesystem;

using BadFile = VexCfgTest;

bool Reports(const std::string& output, int code) {
    char want[32];
    std::snprintf(want, sizeof want, "Runtime error %03d at ", code);
    return std::regex_match(output, std::regex(std::string(want) + "[0-9A-F]{4}:[0-9A-F]{4}\\.\n"));
}

struct Size {
    size_t bytes;
    int exitCode;
};

class FileSize : public VexCfgTest, public testing::WithParamInterface<Size> {};

// A short file is a read past its end; a longer one gives its first record
// and is written back as one record.
TEST_P(FileSize, ShortFilesEndWithRunTimeError100) {
    std::vector<uint8_t> start(GetParam().bytes, 0x41);
    WriteFile(start);
    Script s;
    if (GetParam().exitCode == 0) s.Key("Esc");
    int code = Run(s);
    EXPECT_EQ(code, GetParam().exitCode);
    if (code == 100) {
        EXPECT_TRUE(Reports(output, 100)) << output;
        EXPECT_EQ(ReadFile(), start) << "nothing is written";
    } else {
        EXPECT_EQ(output, "");
        EXPECT_EQ(ReadFile(), std::vector<uint8_t>(start.begin(), start.begin() + 209));
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, FileSize,
                         testing::Values(Size{0, 100}, Size{1, 100}, Size{208, 100}, Size{209, 0},
                                         Size{300, 0}));

// A file that cannot be opened for reading and writing is reported, never
// replaced by an empty record (a write-only file could be).
class LockedFile : public VexCfgTest, public testing::WithParamInterface<fs::perms> {};

TEST_P(LockedFile, IsReportedAndLeftAlone) {
    std::vector<uint8_t> start(209, 0x33);
    WriteFile(start);
    fs::permissions(dir + "/vexline.cfg", GetParam());
    int code;
    {
        PermissionsApply p;
        if (!p.ok()) GTEST_SKIP() << "cannot give up the override capabilities";
        code = Run(Script());
    }
    EXPECT_EQ(code, 5);
    EXPECT_TRUE(Reports(output, 5)) << output;
    fs::permissions(dir + "/vexline.cfg", fs::perms::owner_read);
    EXPECT_EQ(ReadFile(), start);
}

INSTANTIATE_TEST_SUITE_P(Permissions, LockedFile,
                         testing::Values(fs::perms::none, fs::perms::owner_read,
                                         fs::perms::owner_write));

TEST_F(BadFile, DirectoryInPlaceOfTheFileIsReported) {
    fs::create_directory(dir + "/vexline.cfg");
    EXPECT_EQ(Run(Script()), 5);
    EXPECT_TRUE(Reports(output, 5)) << output;
    EXPECT_TRUE(fs::is_directory(dir + "/vexline.cfg"));
}

TEST_F(BadFile, ReadOnlyDirectoryWithAWritableFileIsSavedInPlace) {
    std::vector<uint8_t> start(209, 0);
    start[0] = 3, start[1] = 'O', start[2] = 'l', start[3] = 'd';
    WriteFile(start);
    fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec);
    int code;
    {
        PermissionsApply p;
        if (!p.ok()) GTEST_SKIP() << "cannot give up the override capabilities";
        Script s;
        s.Key("BS", 3).Type("New").Key("Enter").Key("Esc");
        code = Run(s);
    }
    fs::permissions(dir, fs::perms::owner_all);
    EXPECT_EQ(code, 0) << output;
    EXPECT_EQ(LoadAsDoor().NewlineText, "New");
    EXPECT_EQ(fs::file_size(dir + "/vexline.cfg"), 209u);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1)
        << "no temporary file left";
}

TEST_F(BadFile, ReadOnlyDirectoryOnAFirstStartFailsAtOnce) {
    fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec);
    int code;
    {
        PermissionsApply p;
        if (!p.ok()) GTEST_SKIP() << "cannot give up the override capabilities";
        code = Run(Script());
    }
    fs::permissions(dir, fs::perms::owner_all);
    EXPECT_EQ(code, 5);
    EXPECT_TRUE(Reports(output, 5)) << output;
    EXPECT_FALSE(fs::exists(dir + "/vexline.cfg"));
}

TEST_F(BadFile, SaveReplacesTheFileAndLeavesNoTemporaryFile) {
    WriteFile(std::vector<uint8_t>(209, 0));
    Script s;
    s.Type("Saved").Key("Enter").Key("Esc");
    EXPECT_EQ(Run(s), 0);
    EXPECT_EQ(LoadAsDoor().NewlineText, "Saved");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

TEST_F(BadFile, SaveKeepsTheModeAndALinkToTheFile) {
    // vexline.cfg is a link to a shared file of mode 0640.
    const std::string shared = dir + "/shared.cfg";
    WriteFile(std::vector<uint8_t>(209, 0));
    fs::rename(dir + "/vexline.cfg", shared);
    fs::create_symlink("shared.cfg", dir + "/vexline.cfg");
    fs::permissions(shared, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    Script s;
    s.Type("Linked").Key("Enter").Key("Esc");
    EXPECT_EQ(Run(s), 0) << output;
    EXPECT_TRUE(fs::is_symlink(dir + "/vexline.cfg"));
    EXPECT_EQ(LoadAsDoor().NewlineText, "Linked");
    EXPECT_EQ(fs::status(shared).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 2);
}

TEST_F(BadFile, RootSavingABbsUsersFileKeepsItsOwnerAndMode) {
    if (geteuid() != 0) GTEST_SKIP() << "a file of another user needs root";
    WriteFile(std::vector<uint8_t>(209, 0));
    const std::string file = dir + "/vexline.cfg";
    ASSERT_EQ(chown(file.c_str(), 65534, 65534), 0);
    ASSERT_EQ(chmod(file.c_str(), 0640), 0);
    const mode_t saved = umask(077);
    Script s;
    s.Type("Kept").Key("Enter").Key("Esc");
    const int code = Run(s);
    umask(saved);
    EXPECT_EQ(code, 0) << output;
    EXPECT_EQ(LoadAsDoor().NewlineText, "Kept");
    struct stat st {};
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 65534u);
    EXPECT_EQ(st.st_gid, 65534u);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

// Names planted where vexline.cfg stands: a FIFO, a directory, a link to a
// FIFO. vexcfg never blocks on them and never puts a regular file in their
// place; the program ends with its report.
TEST_F(BadFile, APlantedNameIsNeitherOpenedBlockingNorReplaced) {
    const std::string cfg = dir + "/vexline.cfg";
    const struct {
        const char* what;
        void (*plant)(const std::string& cfg, const std::string& dir);
    } cases[] = {
        {"a FIFO", [](const std::string& c, const std::string&) { mkfifo(c.c_str(), 0644); }},
        {"a directory", [](const std::string& c, const std::string&) { fs::create_directory(c); }},
        {"a link to a FIFO",
         [](const std::string& c, const std::string& d) {
             mkfifo((d + "/fifo").c_str(), 0644);
             fs::create_symlink("fifo", c);
         }},
    };
    for (const auto& c : cases) {
        c.plant(cfg, dir);
        const int code = Run(Script{}); // a blocking open would hang here
        EXPECT_NE(code, 0) << c.what;
        struct stat st {};
        ASSERT_EQ(stat(cfg.c_str(), &st), 0) << c.what;
        EXPECT_FALSE(S_ISREG(st.st_mode)) << c.what;
        fs::remove_all(cfg);
        fs::remove_all(dir + "/fifo");
    }
}

} // namespace
