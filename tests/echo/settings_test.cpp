// vexline-ftn.txt as the sysop writes it: what each setting gives, and a
// clear line for every mistake.
#include "echo/echosettings.h"
#include "tests/kit/fixtures.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

struct Read {
    echo::SettingsRead read;
    echo::EchoSettings settings;
};

Read ReadText(const kittest::TempDir& dir, const std::string& text,
              fs::perms perms = fs::perms::owner_read | fs::perms::owner_write) {
    const std::string path = dir.File("vexline-ftn.txt");
    std::ofstream(path, std::ios::binary) << text;
    fs::permissions(path, perms);
    Read r;
    r.read = echo::ReadEchoSettings(path, r.settings);
    return r;
}

TEST(EchoSettings, AFullFileGivesEverySetting) {
    kittest::TempDir dir{false};
    const Read r = ReadText(dir, "# the wall in fsxNet\n"
                                 "address = 21:1/200.1\n"
                                 "password = DOORB   # the tosser's\n"
                                 "bbs = Beta BBS\n"
                                 "area = FSX_DAT\n"
                                 "outbound = /var/spool/binkd/outbound\n"
                                 "outbound-zone = 21\n"
                                 "flavour = crash\n"
                                 "pickup = /var/spool/ftn/outbound\n"
                                 "hourly-limit = 12\n"
                                 "import-at-start = no\n");
    EXPECT_TRUE(r.read.usable);
    EXPECT_TRUE(r.read.problems.empty()) << r.read.problems.front();
    const echo::EchoSettings& s = r.settings;
    EXPECT_EQ(s.uplink, (ftn::Address{21, 1, 200, 0})) << "a point's boss by default";
    EXPECT_EQ(s.password, "DOORB");
    EXPECT_EQ(s.station.bbsName, "Beta BBS");
    EXPECT_EQ(s.flavour, ftn::Flavour::Crash);
    EXPECT_EQ(s.hourlyLimit, 12);
    EXPECT_FALSE(s.importAtStart);
    const ftn::Handing h = echo::HandingOf(s);
    EXPECT_TRUE(h.inbound.empty());
    EXPECT_EQ(h.bso.outbound, "/var/spool/binkd/outbound");
    EXPECT_EQ(h.bso.defaultZone, 21);
}

TEST(EchoSettings, EveryMistakeIsNamedWithItsLine) {
    kittest::TempDir dir{false};
    const struct {
        const char* text;
        const char* says;
        bool usable;
    } cases[] = {
        {"address = 21:1/200.1\nbbs = B\ninbound = /x\nuplink = nowhere\n", ":4: uplink is no FTN",
         true},
        {"address = 1/200\nbbs = B\ninbound = /x\n", "address is missing", false},
        {"address = 21:1/200.1\ninbound = /x\n", "bbs is missing", false},
        {"address = 21:1/200.1\nbbs = B\n", "nothing goes out or comes in", false},
        {"address = 21:1/200.1\nbbs = B\ninbound = /x\npassword = NINECHARS\n",
         "at most 8 characters", true},
        {"address = 21:1/200.1\nbbs = B\ninbound = /x\nflavour = fast\n", "flavour is", true},
        {"address = 21:1/200.1\nbbs = B\ninbound = /x\nhourly-limit = -3\n", "hourly-limit", true},
        {"address = 21:1/200.1\nbbs = B\ninbound = /x\ncolour = red\n", "unknown setting colour",
         true},
        {"address = 21:1/200.1\nbbs = B\ninbound = /x\njust words\n", ":4: not a setting", true},
        {"address = 21:1/200.1\nbbs = B\ninbound = /x\noutbound = /y\n", "inbound and outbound",
         true},
    };
    for (const auto& c : cases) {
        const Read r = ReadText(dir, c.text);
        EXPECT_EQ(r.read.usable, c.usable) << c.text;
        std::string all;
        for (const std::string& p : r.read.problems) all += p + "\n";
        EXPECT_NE(all.find(c.says), std::string::npos) << c.text << "said:\n" << all;
    }
}

TEST(EchoSettings, AFileOfCommentsOnlyJoinsNoEchoAndIsNoFault) {
    kittest::TempDir dir{false};
    const Read r = ReadText(dir, "# address = 21:1/200.1\n\n# bbs = My BBS\n");
    EXPECT_TRUE(r.read.present);
    EXPECT_FALSE(r.read.usable);
    EXPECT_TRUE(r.read.problems.empty());
    echo::EchoSettings s;
    EXPECT_FALSE(echo::ReadEchoSettings(dir.File("missing.txt"), s).present);
}

TEST(EchoSettings, APasswordEveryUserMayReadIsSaid) {
    kittest::TempDir dir{false};
    const std::string text = "address = 21:1/200.1\nbbs = B\ninbound = /x\npassword = PW\n";
    const Read open = ReadText(dir, text, fs::perms::owner_read | fs::perms::others_read);
    ASSERT_EQ(open.read.problems.size(), 1u);
    EXPECT_NE(open.read.problems[0].find("every user may read it"), std::string::npos);
    EXPECT_TRUE(open.read.usable);
    const Read closed = ReadText(dir, text, fs::perms::owner_read | fs::perms::group_read);
    EXPECT_TRUE(closed.read.problems.empty());
}

} // namespace
