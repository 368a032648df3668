// MSGID serials: unique for the address over years, whatever the clock and
// however many nodes take them at once.
#include "ftn/msgid.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <set>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class MsgidTest : public testing::Test {
  protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("vexmsgid-" + std::to_string(getpid()));
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string State() const { return (dir / "serial").string(); }
    fs::path dir;
};

TEST_F(MsgidTest, TheSerialFollowsTheClockAndNeverGoesBack) {
    const struct {
        uint32_t last;
        int64_t now;
        uint32_t next;
    } cases[] = {
        {0, 1798000000, 1798000000},          // a fresh start takes the clock
        {1798000000, 1798000000, 1798000001}, // two in one second
        {1798000500, 1798000000, 1798000501}, // ahead of the clock, or the clock went back
        {1798000000, 1798003600, 1798003600}, // an hour later: the clock again
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ftn::NextSerial(c.last, c.now), c.next);
    }
    EXPECT_EQ(ftn::FormatMsgid({21, 1, 100, 1}, 0xab), "21:1/100.1 000000ab");
    EXPECT_EQ(ftn::MsgidAddress("21:1/100.1 000000ab"), (ftn::Address{21, 1, 100, 1}));
    EXPECT_FALSE(ftn::MsgidAddress("<abc@host> 1").has_value());
}

TEST_F(MsgidTest, TheStateFileKeepsTheSequenceAndSurvivesDamage) {
    const int64_t now = 1798000000;
    EXPECT_EQ(ftn::TakeSerial(State(), now), 1798000000u);
    EXPECT_EQ(ftn::TakeSerial(State(), now), 1798000001u);
    EXPECT_EQ(ftn::TakeSerial(State(), now - 86400), 1798000002u); // the clock set back a day
    std::ofstream(State()) << "garbage!";
    EXPECT_EQ(ftn::TakeSerial(State(), now + 10), 1798000010u);
    fs::remove(State());
    EXPECT_EQ(ftn::TakeSerial(State(), now + 20), 1798000020u);
    fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec);
    if (getuid() != 0) {
        EXPECT_FALSE(ftn::TakeSerial((dir / "new").string(), now).has_value());
    }
    fs::permissions(dir, fs::perms::owner_all);
}

TEST_F(MsgidTest, NodesTakingSerialsAtOnceNeverGetTheSameOne) {
    constexpr int Nodes = 4, Each = 150;
    const int64_t now = 1798000000;
    std::vector<pid_t> children;
    for (int n = 0; n < Nodes; ++n) {
        pid_t pid = fork();
        if (pid == 0) {
            std::ofstream out(dir / ("taken" + std::to_string(n)));
            for (int i = 0; i < Each; ++i) {
                auto s = ftn::TakeSerial(State(), now);
                out << (s ? static_cast<int64_t>(*s) : -1) << "\n";
            }
            out.close();
            _exit(0);
        }
        children.push_back(pid);
    }
    for (pid_t pid : children) waitpid(pid, nullptr, 0);
    std::set<int64_t> all;
    for (int n = 0; n < Nodes; ++n) {
        std::ifstream in(dir / ("taken" + std::to_string(n)));
        for (int64_t s; in >> s;) {
            EXPECT_GE(s, now);
            EXPECT_TRUE(all.insert(s).second) << "serial " << s << " given twice";
        }
    }
    EXPECT_EQ(all.size(), size_t{Nodes * Each});
}

} // namespace
