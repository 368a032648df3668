// Whole-file reads and replacements: a reader gets a whole record or
// nothing, and a replacement that fails leaves the old file as it was.
#include "platform/files/wholefile.h"
#include "tests/platform/temp_dir.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class WholeFileTest : public TempDirTest {
  protected:
    WholeFileTest() : TempDirTest("vexwhole-") {}
    std::string Path() const { return (dir / "shared.dat").string(); }
    void Put(const std::string& bytes) const { std::ofstream(Path(), std::ios::binary) << bytes; }
    std::string Get() const {
        std::ifstream in(Path(), std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename());
        return names;
    }
    unsigned Mode() const {
        struct stat st {};
        EXPECT_EQ(stat(Path().c_str(), &st), 0);
        return st.st_mode & 07777;
    }
};

TEST_F(WholeFileTest, AReadGetsTheWholeRecordOrLeavesTheBufferAlone) {
    const struct {
        const char* content; // nullptr: no file
        bool ok;
        std::string after;
    } cases[] = {
        {nullptr, false, "...."},
        {"abc", false, "...."},
        {"abcd", true, "abcd"},
        {"abcdef", true, "abcd"},
    };
    for (const auto& c : cases) {
        fs::remove(Path());
        if (c.content) Put(c.content);
        char buf[4] = {'.', '.', '.', '.'};
        EXPECT_EQ(pc::ReadWholeFile(Path(), buf, sizeof buf), c.ok)
            << (c.content ? c.content : "-");
        EXPECT_EQ(std::string(buf, sizeof buf), c.after) << (c.content ? c.content : "-");
    }
}

TEST_F(WholeFileTest, AFailedWriteLeavesTheOldFileAndNoTemporaryFile) {
    Put("the old wall");
    // A child process whose files may not grow beyond 1 KB: the write of
    // the temporary file stops half-way.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit {
            1024, 1024
        };
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(2);
        std::string big(8192, 'x');
        _exit(pc::ReplaceWholeFile(Path(), big.data(), big.size()) ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the replacement did not report the failure";
    EXPECT_EQ(Get(), "the old wall");
    EXPECT_EQ(Names(), std::vector<std::string>{"shared.dat"});

    // A directory that does not exist has no room for the temporary file.
    EXPECT_FALSE(pc::ReplaceWholeFile((dir / "gone" / "shared.dat").string(), "x", 1));
    EXPECT_EQ(Names(), std::vector<std::string>{"shared.dat"});
}

TEST_F(WholeFileTest, ANewFileTakesTheUmaskAndAReplacementKeepsTheOldMode) {
    mode_t saved = umask(027);
    EXPECT_TRUE(pc::ReplaceWholeFile(Path(), "first", 5));
    umask(saved);
    EXPECT_EQ(Get(), "first");
    EXPECT_EQ(Mode(), 0640u);

    ASSERT_EQ(chmod(Path().c_str(), 0604), 0);
    EXPECT_TRUE(pc::ReplaceWholeFile(Path(), "second", 6));
    EXPECT_EQ(Get(), "second");
    EXPECT_EQ(Mode(), 0604u);
    EXPECT_EQ(Names(), std::vector<std::string>{"shared.dat"});
}

TEST_F(WholeFileTest, AReplacementFollowsLinksAndRefusesAReadOnlyFile) {
    fs::create_directories(dir / "shared");
    const std::string target = (dir / "shared" / "wall.dat").string();
    fs::create_symlink("shared/wall.dat", Path()); // points nowhere yet
    EXPECT_TRUE(pc::ReplaceWholeFile(Path(), "first", 5));
    EXPECT_TRUE(fs::is_symlink(Path()));
    EXPECT_EQ(Get(), "first");
    ASSERT_EQ(chmod(target.c_str(), 0620), 0);
    EXPECT_TRUE(pc::ReplaceWholeFile(Path(), "second", 6));
    EXPECT_TRUE(fs::is_symlink(Path()));
    EXPECT_EQ(Get(), "second");
    EXPECT_EQ(Mode(), 0620u);

    if (geteuid() == 0) return; // root may write any file
    ASSERT_EQ(chmod(target.c_str(), 0444), 0);
    errno = 0;
    EXPECT_FALSE(pc::ReplaceWholeFile(Path(), "third", 5));
    EXPECT_EQ(errno, EACCES);
    EXPECT_EQ(Get(), "second");
}

TEST_F(WholeFileTest, OnlyTemporaryFilesOfTheFileAreRemovedAsLeftovers) {
    Put("wall");
    for (const char* name : {".shared.dat.a1B2c3", ".shared.dat.ZZZZZZ", ".shared.dat.toolong",
                             ".shared.dat.abc", ".other.dat.a1B2c3", "shared.dat.a1B2c3"})
        std::ofstream(dir / name) << "x";
    EXPECT_EQ(pc::RemoveLeftoverTemporaries(Path()), 2);
    auto names = Names();
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names,
              (std::vector<std::string>{".other.dat.a1B2c3", ".shared.dat.abc",
                                        ".shared.dat.toolong", "shared.dat", "shared.dat.a1B2c3"}));
}

// As another user (nobody, where the test runs as root): a directory that
// takes no new file gets a writable file written in place, and a file of
// another owner that the user may write keeps its owner.
TEST_F(WholeFileTest, AnotherUserWritesInPlaceWhereNoNewFileCanTakeTheOldOnesPlace) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    constexpr uid_t Nobody = 65534;
    constexpr gid_t NoGroup = 65534;
    const struct {
        const char* what;
        uid_t dirOwner, fileOwner;
        mode_t fileMode;
        bool saved;
    } cases[] = {
        {"read-only directory, the user's file", 0, Nobody, 0644, true},
        {"the user's directory, root's group-writable file", Nobody, 0, 0664, true},
        {"read-only directory, root's read-only file", 0, 0, 0644, false},
    };
    for (const auto& c : cases) {
        Put("the old content");
        ASSERT_EQ(chown(dir.c_str(), c.dirOwner, NoGroup), 0);
        ASSERT_EQ(chmod(dir.c_str(), 0755), 0);
        ASSERT_EQ(chown(Path().c_str(), c.fileOwner, NoGroup), 0);
        ASSERT_EQ(chmod(Path().c_str(), c.fileMode), 0);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            if (setresgid(NoGroup, NoGroup, NoGroup) != 0 || setresuid(Nobody, Nobody, Nobody) != 0)
                _exit(2);
            _exit(pc::ReplaceWholeFile(Path(), "new", 3) ? 1 : 0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), c.saved ? 1 : 0) << c.what;
        EXPECT_EQ(Get(), c.saved ? "new" : "the old content") << c.what;
        struct stat st {};
        ASSERT_EQ(stat(Path().c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, c.fileOwner) << c.what;
        EXPECT_EQ(st.st_mode & 07777, c.fileMode) << c.what;
        EXPECT_EQ(Names(), std::vector<std::string>{"shared.dat"}) << c.what;
    }
    ASSERT_EQ(chown(dir.c_str(), 0, 0), 0);
}

// Names planted in the shared directory: whatever stands under the file's
// name that is not a regular file (or a link to one) is refused, never
// replaced by a regular file, never opened so that the program blocks.
TEST_F(WholeFileTest, ANameThatIsNotARegularFileIsNeitherReadNorReplaced) {
    const std::string devTarget = (dir / "device").string();
    const bool root = geteuid() == 0;
    struct Case {
        const char* what;
        std::function<void()> plant;
        int error;
        int readError = 0; // when reading says otherwise (a socket cannot be opened)
    };
    const std::vector<Case> cases = {
        {"FIFO", [&] { ASSERT_EQ(mkfifo(Path().c_str(), 0644), 0); }, pc::ErrNotRegularFile},
        {"directory", [&] { fs::create_directory(Path()); }, EISDIR},
        {"socket",
         [&] {
             int s = socket(AF_UNIX, SOCK_STREAM, 0);
             sockaddr_un a{};
             a.sun_family = AF_UNIX;
             std::snprintf(a.sun_path, sizeof a.sun_path, "%s", Path().c_str());
             ASSERT_EQ(bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
             close(s);
         },
         pc::ErrNotRegularFile, ENXIO},
        {"link to a FIFO",
         [&] {
             ASSERT_EQ(mkfifo(devTarget.c_str(), 0644), 0);
             fs::create_symlink("device", Path());
         },
         pc::ErrNotRegularFile},
        {"link to a directory",
         [&] {
             fs::create_directory(devTarget);
             fs::create_symlink("device", Path());
         },
         EISDIR},
    };
    for (const auto& c : cases) {
        c.plant();
        char buf[4] = {'a', 'b', 'c', 'd'};
        errno = 0;
        EXPECT_FALSE(pc::ReadWholeFile(Path(), buf, sizeof buf)) << c.what;
        EXPECT_EQ(errno, c.readError ? c.readError : c.error) << c.what;
        errno = 0;
        EXPECT_FALSE(pc::ReplaceWholeFile(Path(), "wall", 4)) << c.what;
        EXPECT_EQ(errno, c.error) << c.what;
        struct stat st {};
        ASSERT_EQ(stat(Path().c_str(), &st), 0) << c.what;
        EXPECT_FALSE(S_ISREG(st.st_mode)) << c.what;
        fs::remove_all(Path());
        fs::remove_all(devTarget);
        EXPECT_TRUE(Names().empty()) << c.what;
    }
    if (!root) return;
    // A device node, as only root can make it: /dev/null's numbers.
    ASSERT_EQ(mknod(devTarget.c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
    fs::create_symlink("device", Path());
    errno = 0;
    EXPECT_FALSE(pc::ReplaceWholeFile(Path(), "wall", 4));
    EXPECT_EQ(errno, pc::ErrNotRegularFile);
    struct stat st {};
    ASSERT_EQ(stat(devTarget.c_str(), &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
}

// Run as root, a replacement follows only links that root or the owner of
// the link's directory made (the kernel's rule for protected links), so
// another user who may write the directory cannot point the file elsewhere.
TEST_F(WholeFileTest, RootFollowsOnlyLinksOfRootOrOfTheDirectorysOwner) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root";
    constexpr uid_t Nobody = 65534;
    const std::string victim = (dir / "victim").string();
    std::ofstream(victim) << "root's file";
    fs::create_symlink("victim", Path());
    ASSERT_EQ(lchown(Path().c_str(), Nobody, Nobody), 0);
    errno = 0;
    EXPECT_FALSE(pc::ReplaceWholeFile(Path(), "wall", 4));
    EXPECT_EQ(errno, pc::ErrLinkNotTrusted);
    char buf[4];
    errno = 0;
    EXPECT_FALSE(pc::ReadWholeFile(Path(), buf, sizeof buf));
    EXPECT_EQ(errno, pc::ErrLinkNotTrusted);
    std::ifstream in(victim);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "root's file");
    // The same link in a directory that the link's owner owns is followed.
    ASSERT_EQ(chown(dir.c_str(), Nobody, Nobody), 0);
    EXPECT_TRUE(pc::ReplaceWholeFile(Path(), "wall", 4));
    ASSERT_EQ(chown(dir.c_str(), 0, 0), 0);
    EXPECT_EQ(Get(), "wall");
}

} // namespace
