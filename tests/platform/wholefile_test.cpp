// Whole-file reads and replacements: a reader gets a whole record or
// nothing, and a replacement that fails leaves the old file as it was.
#include "platform/wholefile.h"

#include <csignal>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class WholeFileTest : public testing::Test {
  protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("vexwhole-" + std::to_string(getpid()));
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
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
    fs::path dir;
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

} // namespace
