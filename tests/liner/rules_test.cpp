// The sysop's banned names and refused words: the lists' matching, and the
// door's answer in whole runs (a banned caller sees the wall but cannot
// sign; a line with a refused word is not saved and the caller is told);
// the local console's picker over the history (Alt-W) takes a line off.
#include "door_fixture.h"

#include "console/wallpicker.h"
#include "liner/wallsave.h"
#include "platform/pc/keys.h"
#include "records/history.h"
#include "records/wallrules.h"

#include <gtest/gtest.h>

namespace {

using linertest::ArtMark;
using linertest::Count;
using linertest::DoorTest;
using termtest::Fake;

TEST(WallRules, NamesMatchWholeAndWordsMatchAsWords) {
    kittest::TempDir dir(false);
    kittest::WriteBytes(dir.File("banned-names.txt"), "# spammers\r\n  Bad Guy  \r\n\r\nTROLL\n");
    kittest::WriteBytes(dir.File("refused-words.txt"), "darn\nheck*\n# a comment\nbig deal\n");
    const liner::WallRules rules = liner::LoadWallRules(dir.Path());
    const struct {
        const char* name;
        bool banned;
    } names[] = {{"Bad Guy", true}, {"bad guy", true}, {" Troll ", true}, {"\x0B[0CTroll", true},
                 {"Bad", false},    {"Trolls", false}, {"", false}};
    for (const auto& c : names) EXPECT_EQ(liner::NameBanned(rules, c.name), c.banned) << c.name;
    const struct {
        const char* line;
        const char* word;
    } lines[] = {
        {"oh darn it", "darn"},
        {"DARN!", "DARN"},
        {"darned good", ""},
        {"undarn", ""},
        {"what the heck", "heck"},
        {"heckin nice", "heck"},
        {"a big deal indeed", "big deal"},
        {"big dealer", ""},
        {"nothing here", ""},
    };
    for (const auto& c : lines) EXPECT_EQ(liner::RefusedWordIn(rules, c.line), c.word) << c.line;
    // No files: nobody banned, nothing refused.
    kittest::TempDir empty(false);
    const liner::WallRules none = liner::LoadWallRules(empty.Path());
    EXPECT_FALSE(liner::NameBanned(none, "Bad Guy"));
    EXPECT_EQ(liner::RefusedWordIn(none, "darn"), "");
}

class Rules : public DoorTest {
  protected:
    bool left = false;
    // Leaves with Esc once the main screen has come back.
    void LeaveOnScreen(int screens) {
        whenCalled = [this, screens] {
            if (!left && Count(Fake.sent, ArtMark) == screens) {
                left = true;
                CallerTypes("\x1b");
            }
        };
    }
};

TEST_F(Rules, ABannedCallerSeesTheWallButCannotSign) {
    const struct {
        const char* what;
        const char* banned;
        std::string keys;
    } cases[] = {
        {"the caller's name", "john smith", "\r"},
        {"the handle chosen", "JSMITH", "\r" + Right() + "\r"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Fake = termtest::FakeFossilState{};
        left = false;
        kittest::WriteBytes(doorDir + "/banned-names.txt", std::string(c.banned) + "\n");
        LeaveOnScreen(2);
        CallerTypes(c.keys);
        EXPECT_EQ(RunDoorProgram(), pc::ExitNormal);
        EXPECT_NE(Fake.sent.find(liner::BannedText), std::string::npos);
        EXPECT_EQ(Fake.sent.find("Enter to save line"), std::string::npos) << "the editor opened";
        EXPECT_TRUE(StoreOnDisk().Names[0].empty());
    }
    // With the handle banned the name still signs.
    Fake = termtest::FakeFossilState{};
    left = false;
    LeaveOnScreen(2);
    CallerTypes("\r\rok\r\r");
    EXPECT_EQ(RunDoorProgram(), pc::ExitNormal);
    EXPECT_EQ(StoreOnDisk().Lines[0].str(), "ok");
}

TEST_F(Rules, ALineWithARefusedWordIsNotSavedAndTheCallerIsTold) {
    kittest::WriteBytes(doorDir + "/refused-words.txt", "darn\n");
    // The refused line, then (adding is allowed again) a good one.
    whenCalled = [this, step = 0]() mutable {
        if (step == 0 && Count(Fake.sent, ArtMark) == 2) {
            step = 1;
            CallerTypes("\r\rall good\r\r");
        }
        if (step == 1 && Count(Fake.sent, ArtMark) == 3) {
            step = 2;
            CallerTypes("\x1b");
        }
    };
    CallerTypes("\r\roh Darn it\r\r");
    EXPECT_EQ(RunDoorProgram(), pc::ExitNormal);
    EXPECT_NE(Fake.sent.find(liner::RefusedText), std::string::npos);
    const liner::LinerStoreRecord wall = StoreOnDisk();
    EXPECT_EQ(wall.Lines[0].str(), "all good");
    EXPECT_TRUE(wall.Names[1].empty());
    liner::HistoryFile h;
    ASSERT_TRUE(h.OpenToRead(doorDir + "/vexline.hst"));
    EXPECT_EQ(h.Count(), 1u) << "the refused line is not in the history either";
}

TEST_F(Rules, AltWOnTheLocalConsoleTakesALineOffTheWall) {
    const liner::WallFiles files = liner::WallFilesIn(doorDir);
    for (const char* line : {"first", "second", "third"}) {
        liner::WallEntry e;
        e.Name = "Writer";
        e.Line = line;
        ASSERT_TRUE(liner::SaveEntry(files, e, {}).Saved());
    }
    liner::LinerStore = liner::LinerStoreRecord{};
    std::string picker;
    whenCalled = [&] {
        if (picker.empty() && Screen().find("the sysop's picker") != std::string::npos)
            picker = Screen();
    };
    // Alt-W, a line down, Del, Esc; the caller leaves on the next screen.
    for (uint16_t key : {uint16_t(pc::ScanAltW << 8), uint16_t(pc::ScanDown << 8),
                         uint16_t(pc::ScanDel << 8), uint16_t(0x011B)})
        pc::PushBiosKey(key);
    bool again = false;
    auto hook = whenCalled;
    whenCalled = [&, hook] {
        hook();
        if (!again && Count(Fake.sent, ArtMark) == 2) {
            again = true;
            CallerTypes("\x1b");
        }
    };
    EXPECT_EQ(RunDoorProgram(), pc::ExitNormal);
    ASSERT_FALSE(picker.empty());
    EXPECT_NE(Row(picker, 3).find("third"), std::string::npos);
    EXPECT_NE(Row(picker, 4).find("second"), std::string::npos);
    EXPECT_EQ(Fake.sent.find("picker"), std::string::npos) << "the caller saw the picker";
    const liner::LinerStoreRecord wall = StoreOnDisk();
    EXPECT_EQ(wall.Lines[0].str(), "first");
    EXPECT_EQ(wall.Lines[1].str(), "third");
    EXPECT_TRUE(wall.Names[2].empty());
    liner::HistoryFile h;
    ASSERT_TRUE(h.OpenToRead(doorDir + "/vexline.hst"));
    liner::HistoryEntry e;
    ASSERT_TRUE(h.Read(2, e));
    EXPECT_TRUE(e.record.Flags & liner::HistoryRemoved);
    EXPECT_EQ(e.record.ModeratedBy.str(), linertest::SysopName);
}

} // namespace
