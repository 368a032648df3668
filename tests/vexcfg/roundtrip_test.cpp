// A vexline.cfg written by vexcfg, read by the door's own LoadFiles: every
// field arrives as the sysop set it, the reserved bytes included.
#include "kit/state/doorstate.h"
#include "platform/runtime/runtime.h"
#include "records/doorfiles.h"
#include "session.h"
#include "vexcfg/cfgstate.h"

#include <cstdlib>
#include <cstring>

using namespace vexcfgtest;

namespace {

class RoundTrip : public VexCfgTest {
  protected:
    void SetUp() override {
        VexCfgTest::SetUp();
        // The BBS's files that LoadFiles also wants, in the same directory.
        WriteFile(std::vector<uint8_t>(2363, 0), "EXITINFO.BBS");
        WriteFile(std::vector<uint8_t>(6331, 0), "CONFIG.RA");
        setenv("RA", dir.c_str(), 1);
        kit::DoorState.ProgramDir = "";
    }
    void TearDown() override {
        unsetenv("RA");
        VexCfgTest::TearDown();
    }
};

TEST_F(RoundTrip, TheDoorReadsEveryFieldThatVexcfgWrote) {
    RawRecord start;
    for (size_t i = 173; i < 193; ++i) start.bytes[i] = static_cast<uint8_t>(i);
    start.bytes[199] = 0xC7;
    start.Text(38, "Quit").Int(204, 30).Int(207, 25);
    WriteFile(start.bytes);
    Script s;
    s.Type("Add a line").Key("Enter").Type("Help").Key("Enter").Key("Enter");
    s.Type("Name").Key("Enter").Type("Handle").Key("Enter").Type("Save").Key("Enter");
    s.Type("Abort").Key("Enter");
    for (int f = 0; f < 20; ++f) s.Key(f % 2 ? "Left" : "Right", f + 1).Key("Enter");
    s.Key("Right", 14).Key("Enter").Key("Right", 3).Key("Enter").Key("Left").Key("Enter");
    s.Key("Right", 12).Key("Enter").Key("Left").Key("Enter").Key("Left", 5).Key("Enter");
    s.Key("Space").Key("Enter").Key("Right").Key("Esc");
    ASSERT_EQ(Run(s), 0);

    ASSERT_EQ(pc::RunAsProgram([] { liner::LoadFiles(); }), 0);
    const liner::ConfigRecord& door = liner::Config;
    const liner::ConfigRecord& edited = vexcfg::Config;
    for (int i = 0; i < liner::MenuTextCount; ++i)
        EXPECT_EQ((door.*liner::MenuTexts[i]).view(), (edited.*liner::MenuTexts[i]).view())
            << "text " << i + 1;
    EXPECT_EQ(door.NewlineText, "Add a line");
    EXPECT_EQ(door.QuitText, "Quit");
    for (int k = 0; k < liner::PositionCount; ++k) {
        EXPECT_EQ(int(door.XPos[k]), 2 * k + 1) << "column of entry " << k + 1;
        EXPECT_EQ(int(door.YPos[k]), 79 - 2 * k) << "row of entry " << k + 1;
    }
    EXPECT_EQ(int(door.ForegroundBar), 14);
    EXPECT_EQ(int(door.BackgroundBar), 3);
    EXPECT_EQ(int(door.Foreground), 15);
    EXPECT_EQ(int(door.FirstColor), 12);
    EXPECT_EQ(int(door.LengthNames), 40);
    EXPECT_EQ(int(door.LengthLines), 25);
    EXPECT_EQ(int(door.MacrosOn), 1);
    EXPECT_EQ(int(door.MaxNumbers), 1) << "26 is above LengthLines 25";
    EXPECT_EQ(std::memcmp(door.Reserved1, start.bytes.data() + 173, 20), 0);
    EXPECT_EQ(int(door.Reserved2), 0xC7);
    EXPECT_EQ(std::memcmp(&door, &edited, sizeof door), 0) << "byte for byte";
}

} // namespace
