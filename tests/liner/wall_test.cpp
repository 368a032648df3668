// The wall's colours and the lightbar menu's keys, on the default
// configuration (names at column 3, lines at column 21 from row 6, the menu
// on row 20).
#include "door_fixture.h"

#include "liner/mainmenu.h"
#include "liner/wall.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>

namespace {

using liner::LinerState;
using linertest::DoorTest;

class Wall : public DoorTest {
  protected:
    void SetUp() override {
        DoorTest::SetUp();
        PrepareNode();
        Remote(true);
        kit::DoorState.UserFirstName = "JOHN";
        liner::LinerStateDefaults();
        SettleClock();
    }
    // Runs part of the door as a program would; returns the exit code.
    static int Run(void (*part)()) {
        partToRun = part;
        return termtest::RunKit([] { partToRun(); });
    }
    static inline void (*partToRun)() = nullptr;
};

TEST_F(Wall, EachCharacterIsDrawnInItsColourOrTheOneBefore) {
    liner::LinerStoreRecord s;
    const struct {
        std::string name, line, colors;
    } slots[] = {
        {"Ann", "q", ""},                                      // no colour: 7
        {"Bob", "abcd", std::string("\x04\x00\x14\x09", 4)},   // 0 and 20 take the one before
        {"Cy", "xyz", "\x02"},                                 // short colour string
        {"Di", "@FIRST@!", std::string(8, '\x05')},            // inserted text is light grey
        {"Ed", std::string(65, 'L'), std::string(65, '\x0C')}, // cut at LengthLines (58)
    };
    for (int k = 0; k < 5; ++k) {
        s.Names[k] = slots[k].name;
        s.Lines[k] = slots[k].line;
        s.Colors[k] = slots[k].colors;
    }
    WriteStore(s);
    EXPECT_EQ(Run(liner::DrawWall), pc::ExitNormal);

    EXPECT_EQ(ScreenText(6, 3, 16), "Ann" + std::string(13, '\xFA'));
    EXPECT_EQ(AttrAt(3, 6), 0x03);
    const struct {
        int row;
        std::string text;
        std::vector<uint8_t> attrs;
    } rows[] = {
        {6, "q", {7}},
        {7, "abcd", {4, 4, 4, 9}},
        {8, "xyz", {2, 2, 2}},
        {9, "JOHN!", {7, 7, 7, 7, 5}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.row);
        EXPECT_EQ(ScreenText(r.row, 21, static_cast<int>(r.text.size())), r.text);
        for (size_t i = 0; i < r.attrs.size(); ++i)
            EXPECT_EQ(AttrAt(21 + static_cast<int>(i), r.row), r.attrs[i]) << i;
    }
    EXPECT_EQ(ScreenText(10, 21, 58), std::string(58, 'L'));
    EXPECT_EQ(CharAt(79, 10), ' ');
    // The first empty slot: 16 dots and nothing else.
    EXPECT_EQ(ScreenText(11, 3, 16), std::string(16, '\xFA'));
    EXPECT_EQ(ScreenText(11, 21, 10), std::string(10, ' '));
    EXPECT_EQ(ScreenText(12, 3, 16), std::string(16, ' '));
    EXPECT_EQ(LinerState.WallRow, 5);
    EXPECT_EQ(LinerState.CurrentColor, 11); // FirstColor
}

TEST_F(Wall, MacrosOffShowTheWordsAsTyped) {
    liner::LinerStoreRecord s;
    s.Names[0] = "Di";
    s.Lines[0] = "@FIRST@";
    WriteStore(s);
    liner::ConfigRecord cfg;
    std::string bytes = kittest::ReadBytes(doorDir + "/vexline.cfg");
    std::memcpy(static_cast<void*>(&cfg), bytes.data(), sizeof cfg);
    cfg.MacrosOn = 0;
    kittest::WriteBytes(doorDir + "/vexline.cfg", {reinterpret_cast<char*>(&cfg), sizeof cfg});
    EXPECT_EQ(Run(liner::DrawWall), pc::ExitNormal);
    EXPECT_EQ(ScreenText(6, 21, 7), "@FIRST@");
}

constexpr int ItemColumn[] = {0, 12, 37, 60};
constexpr int MenuRow = 20;
constexpr uint8_t Highlighted = 0x1F, Plain = 0x03;

TEST_F(Wall, LeftAndRightWrapAroundTheThreeItems) {
    EXPECT_EQ(Run([] { liner::LoadFiles(); }), pc::ExitNormal);
    const struct {
        char key;
        int item;
    } steps[] = {{'K', 3}, {'K', 2}, {'K', 1}, {'M', 2}, {'M', 3}, {'M', 1}, {'x', 1}};
    for (const auto& s : steps) {
        SCOPED_TRACE(std::string(1, s.key));
        pc::PushBiosKey(static_cast<uint8_t>(s.key));
        liner::MainMenu();
        EXPECT_EQ(LinerState.MenuItem, s.item);
        for (int item = 1; item <= 3; ++item)
            EXPECT_EQ(AttrAt(ItemColumn[item], MenuRow), item == s.item ? Highlighted : Plain)
                << item;
    }
    EXPECT_EQ(ScreenText(MenuRow, 12, 12), " Add a line ");
}

TEST_F(Wall, ASpentFirstItemIsDarkGreyAndEnterOnItDoesNothing) {
    EXPECT_EQ(Run([] { liner::LoadFiles(); }), pc::ExitNormal);
    LinerState.AddAllowed = false;
    liner::DrawMainMenu();
    EXPECT_EQ(AttrAt(12, MenuRow), 0x18); // dark grey on the bar colour
    pc::PushBiosKey('M');
    liner::MainMenu();
    EXPECT_EQ(AttrAt(12, MenuRow), 0x08);
    pc::PushBiosKey('K');
    pc::PushBiosKey(13);
    liner::MainMenu();
    liner::MainMenu();
    EXPECT_FALSE(console::RestartPending);
    EXPECT_EQ(LinerState.SignChoice, 1);
}

TEST_F(Wall, TheGraveAccentWorksOnlyForTheSysopsExactName) {
    const struct {
        std::string caller;
        bool allowed;
    } cases[] = {{linertest::SysopName, true}, {"SARAH SYSOP", false}, {"Sarah Sysop ", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.caller);
        EXPECT_EQ(Run([] { liner::LoadFiles(); }), pc::ExitNormal);
        kit::DoorState.ExitInfo.Name = c.caller;
        LinerState.AddAllowed = false;
        console::RestartPending = false;
        pc::PushBiosKey('`');
        liner::MainMenu();
        EXPECT_EQ(LinerState.AddAllowed, c.allowed);
        EXPECT_EQ(console::RestartPending, c.allowed);
        EXPECT_EQ(LinerState.LastKey, c.allowed ? 27 : '`');
    }
}

// A vexline.dat cut short (as after ": > vexline.dat", or a copy that ran
// out of space) is read as the slots it holds, the rest blank, and the next
// save writes the wall whole again.
TEST_F(Wall, AWallFileCutShortGivesTheSlotsItHoldsAndIsWrittenWholeAgain) {
    liner::LinerStoreRecord full;
    for (int k = 0; k < liner::SlotCount; ++k) {
        full.Names[k] = "Name" + std::to_string(k + 1);
        full.Lines[k] = "line " + std::to_string(k + 1);
        full.Colors[k] = std::string(6, '\x0B');
    }
    const std::string bytes(reinterpret_cast<const char*>(&full), sizeof full);
    const struct {
        size_t size;
        int slotsKept; // slots 1..slotsKept keep their entries, the rest blank
    } cases[] = {
        {0, 0},
        {1, 0},
        {sizeof full - 1, 12},                         // the last colour string is cut
        {offsetof(liner::LinerStoreRecord, Lines), 0}, // every name, no line
        {sizeof full - 256 * 2, 11},                   // slots 12 and 13 lose their colours
    };
    for (const auto& c : cases) {
        kittest::WriteBytes(doorDir + "/vexline.dat", std::string_view(bytes).substr(0, c.size));
        liner::LinerStore = liner::LinerStoreRecord{};
        EXPECT_EQ(Run(liner::LoadFiles), 0) << c.size;
        for (int k = 0; k < liner::SlotCount; ++k)
            EXPECT_EQ(liner::LinerStore.Names[k].str(),
                      k < c.slotsKept ? full.Names[k].str() : std::string())
                << c.size << " slot " << k + 1;
        EXPECT_TRUE(liner::SaveStore(liner::DoorWallFiles(), liner::StoreChange::Rewrite).Saved())
            << c.size;
        EXPECT_EQ(std::filesystem::file_size(doorDir + "/vexline.dat"), sizeof full) << c.size;
        const liner::LinerStoreRecord disk = StoreOnDisk();
        EXPECT_EQ(std::memcmp(&disk, &liner::LinerStore, sizeof full), 0) << c.size;
    }
}

} // namespace
