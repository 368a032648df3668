#include "console/cdplayer.h"
#include "console/hotkeys.h"
#include "console/readdoorkey.h"
#include "platform/pc/keys.h"

#include "console_fixture.h"
#include "platform/pc/intr.h"
#include "platform/pc/mscdex.h"
#include "platform/pc/pcmem.h"
#include "records/textfit.h"

#include <cstdlib>
#include <cstring>

namespace consoletest {
namespace {

// A drive E: with a disc of tracks whose starts are (minute, second, frame).
struct Msf {
    uint8_t minute, second, frame;
};
struct FakeDrive {
    std::vector<Msf> tracks; // [0] is track 1
    Msf leadOut{40, 0, 0};
    uint8_t position[10] = {};
    bool positionFails = false;
    struct Played {
        uint8_t command;
        uint32_t start, count;
    };
    std::vector<Played> requests;
    std::vector<uint8_t> writes; // IOCTL output codes
    bool open = false;
};
FakeDrive drive;
constexpr uint16_t Handle = 12;
constexpr uint16_t HeaderSeg = 0x0D00, HeaderOfs = 0x10;

uint32_t Long(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void FakeMultiplex(pc::Registers& r) {
    switch (r.ax) {
    case 0x1500:
        r.bx = 1;
        r.cx = 4;
        return;
    case 0x1501: {
        auto* list = static_cast<uint8_t*>(r.far);
        list[0] = 0;
        list[1] = pc::Lo(HeaderOfs);
        list[2] = pc::Hi(HeaderOfs);
        list[3] = pc::Lo(HeaderSeg);
        list[4] = pc::Hi(HeaderSeg);
        return;
    }
    case 0x1510: {
        auto* req = static_cast<uint8_t*>(r.far);
        EXPECT_EQ(r.cx, 4);
        drive.requests.push_back({req[2], Long(req + 14), Long(req + 18)});
        req[3] = 0;
        req[4] = 0x01; // done
        return;
    }
    default: return;
    }
}

bool ReadControl(uint8_t* cb) {
    switch (cb[0]) {
    case 4: std::memset(cb + 1, 0x33, 8); return true;
    case 10:
        if (drive.tracks.empty()) return false;
        cb[1] = 1;
        cb[2] = static_cast<uint8_t>(drive.tracks.size());
        cb[3] = drive.leadOut.frame;
        cb[4] = drive.leadOut.second;
        cb[5] = drive.leadOut.minute;
        return true;
    case 11: {
        if (cb[1] < 1 || cb[1] > drive.tracks.size()) return false;
        const Msf& m = drive.tracks[cb[1] - 1];
        cb[2] = m.frame;
        cb[3] = m.second;
        cb[4] = m.minute;
        return true;
    }
    case 12:
        if (drive.positionFails) return false;
        std::memcpy(cb + 1, drive.position, 10);
        return true;
    default: return false;
    }
}

pc::IntHandler chainedDos = nullptr;

void FakeDos(pc::Registers& r) {
    auto ok = [&](bool yes) {
        if (yes)
            r.flags &= static_cast<uint16_t>(~pc::CarryFlag);
        else
            r.flags |= pc::CarryFlag;
    };
    switch (pc::Hi(r.ax)) {
    case 0x3D:
        if (std::string(static_cast<char*>(r.far)) == "FAKECD") {
            drive.open = true;
            r.ax = Handle;
            return ok(true);
        }
        return ok(false);
    case 0x3E: drive.open = false; return ok(r.bx == Handle);
    case 0x44:
        if (r.bx != Handle) return ok(false);
        if (pc::Lo(r.ax) == 2) return ok(ReadControl(static_cast<uint8_t*>(r.far)));
        drive.writes.push_back(static_cast<uint8_t*>(r.far)[0]);
        return ok(true);
    default: return chainedDos(r);
    }
}

int32_t Hsg(Msf m) {
    return m.minute * 4500 + m.second * 75 + m.frame - 150;
}

class CdPlayerTest : public ConsoleTest {
  protected:
    pc::IntHandler savedMultiplex = nullptr, savedDos = nullptr;
    void SetUp() override {
        ConsoleTest::SetUp();
        drive = FakeDrive{};
        drive.tracks = {{0, 2, 0}, {4, 10, 20}, {9, 0, 0}, {12, 30, 5}};
        std::memcpy(&pc::Mem(HeaderSeg, HeaderOfs + 10), "FAKECD  ", 8);
        savedMultiplex = pc::SetIntHandler(0x2F, FakeMultiplex);
        savedDos = pc::SetIntHandler(0x21, FakeDos);
        chainedDos = savedDos;
        for (auto& t : console::CdTrackTable) t = console::CdTrackEntry{};
        std::memset(console::CdPosition, 0, sizeof console::CdPosition);
        console::CdInit();
    }
    void TearDown() override {
        pc::SetIntHandler(0x2F, savedMultiplex);
        pc::SetIntHandler(0x21, savedDos);
        console::CdDevice = console::CdDeviceRecord{};
        ConsoleTest::TearDown();
    }
    static void Key(uint8_t scan) { console::SysopHotkey(scan); }
    static uint8_t CtrlF(int n) { return static_cast<uint8_t>(pc::ScanCtrlF1 + n - 1); }
};

TEST(CdRedBook, SectorOfAnAddress) {
    EXPECT_EQ(console::RedBookToHsg(2, 3, 4), 9079);
    EXPECT_EQ(console::RedBookToHsg(0, 2, 0), 0);
}

TEST_F(CdPlayerTest, StartUpFindsTheDriveAndItsDevice) {
    EXPECT_EQ(console::CdDevice.Name, "FAKECD");
    EXPECT_EQ(console::CdDevice.Handle, Handle);
    EXPECT_EQ(console::CdDrive, 4);
    EXPECT_EQ(console::CdDriveLetter, 'E');
    EXPECT_EQ(console::CdDisc.HighestTrack, 4);
    EXPECT_EQ(console::CdDisc.LeadOut, Hsg(drive.leadOut));
    pc::ExitProc(); // the exit procedure closes the device
    EXPECT_FALSE(drive.open);
}

TEST_F(CdPlayerTest, ShiftF1FillsTheTrackTableAndShowsPageEleven) {
    Key(pc::ScanShiftF1);
    EXPECT_TRUE(console::CdPageActive);
    EXPECT_EQ(console::SysopPage, 11);
    EXPECT_EQ(ExitInfoOnDisk().StatusLine, 11);
    for (int t = 1; t <= 3; ++t) {
        SCOPED_TRACE(t);
        EXPECT_EQ(console::CdTrackTable[t].Start, Hsg(drive.tracks[t - 1]));
        EXPECT_EQ(console::CdTrackTable[t].Length, Hsg(drive.tracks[t]) - Hsg(drive.tracks[t - 1]));
    }
    EXPECT_EQ(console::CdTrackTable[4].Length, Hsg(drive.leadOut) - Hsg(drive.tracks[3]))
        << "the last track ends at the lead-out";
    EXPECT_EQ(console::CdTrackTable[5].Length, 0);
    EXPECT_EQ(ScreenText(24),
              liner::PadVisible("Hidden Cd-rom player\xB3 [Shift]  F2=stop  F3=resume  F4=Eject  "
                                "F5=Close  F6=Reset",
                                80));
    EXPECT_EQ(AttrAt(1, 25), StatusAttr);
}

TEST_F(CdPlayerTest, CdKeysWorkOnlyWhileThePageIsActive) {
    Key(CtrlF(3));
    Key(pc::ScanShiftF1 + 1);
    EXPECT_TRUE(drive.requests.empty()) << "before Shift-F1";
    Key(pc::ScanShiftF1);
    Key(CtrlF(3));
    ASSERT_EQ(drive.requests.size(), 2u);
    EXPECT_EQ(drive.requests[0].command, 133); // stop
    EXPECT_EQ(drive.requests[1].command, 132); // play
    EXPECT_EQ(drive.requests[1].start, static_cast<uint32_t>(Hsg(drive.tracks[2])));
    EXPECT_EQ(drive.requests[1].count, static_cast<uint32_t>(console::CdTrackTable[3].Length));
    Key(pc::ScanF1 + 1); // F2
    Key(CtrlF(3));
    EXPECT_EQ(drive.requests.size(), 2u) << "after F2";
}

TEST_F(CdPlayerTest, ShiftKeysSendTheirRequests) {
    Key(pc::ScanShiftF1);
    for (int k = 2; k <= 6; ++k) Key(static_cast<uint8_t>(pc::ScanShiftF1 + k - 1));
    ASSERT_EQ(drive.requests.size(), 2u);
    EXPECT_EQ(drive.requests[0].command, 133);                // F2 stop
    EXPECT_EQ(drive.requests[1].command, 136);                // F3 resume
    EXPECT_EQ(drive.writes, (std::vector<uint8_t>{0, 5, 2})); // eject, close, reset
}

TEST_F(CdPlayerTest, OldTableAfterADiscChange) {
    Key(pc::ScanShiftF1);
    int32_t oldLength = console::CdTrackTable[1].Length;
    drive.tracks = {{0, 2, 0}, {1, 0, 0}};
    Key(CtrlF(1));
    EXPECT_EQ(drive.requests.back().count, static_cast<uint32_t>(oldLength));
    drive.requests.clear();
    Key(CtrlF(4)); // not on the new disc: its track-info request fails
    ASSERT_EQ(drive.requests.size(), 1u);
    EXPECT_EQ(drive.requests[0].command, 133);
}

TEST_F(CdPlayerTest, PageShowsTrackAndTimePlayed) {
    Key(pc::ScanShiftF1);
    const uint8_t report[10] = {0x01, 7, 1, 3, 5, 20, 0, 30, 1, 2};
    std::memcpy(drive.position, report, 10);
    console::ShowCdPage();
    std::string row = ScreenText(25);
    EXPECT_EQ(row, liner::PadVisible("      Neat huh      \xB3 Track : 07   TIME : 03:05"
                                     "         CTRL-F1 to F10  to play",
                                     80));
    drive.positionFails = true;
    console::ShowCdPage();
    EXPECT_EQ(ScreenText(25), row) << "a failed request keeps the last report";
}

TEST_F(CdPlayerTest, IdleLoopRedrawsTheCdPage) {
    Key(pc::ScanShiftF1);
    drive.position[1] = 9;
    TypeExtended(pc::ScanUp);
    bool extended = false;
    console::ReadDoorKey(extended);
    EXPECT_EQ(ScreenText(25, 23, 10), "Track : 09");
}

// --- without a drive --------------------------------------------------------------------

class NoCdTest : public ConsoleTest {
  protected:
    void SetUp() override {
        ConsoleTest::SetUp();
        std::memset(console::CdPosition, 0, sizeof console::CdPosition);
    }
};

TEST_F(NoCdTest, PlayerStaysOffAndThePageStillShows) {
    setenv("VEX_CDROM", (dir->Path() + "/no-such-drive").c_str(), 1);
    EXPECT_FALSE(pc::InstallCdRomExtensions());
    unsetenv("VEX_CDROM");
    console::CdInit();
    EXPECT_EQ(console::CdDevice.Handle, 0);
    console::SysopHotkey(pc::ScanShiftF1);
    EXPECT_EQ(console::SysopPage, 11);
    EXPECT_EQ(ScreenText(24, 1, 20), "Hidden Cd-rom player");
    EXPECT_EQ(ScreenText(25, 23, 10), "Track : 00");
    EXPECT_FALSE(console::CdPlayTrack(1, 100));
    EXPECT_FALSE(console::CdStop());
    EXPECT_FALSE(console::CdEject());
}

TEST_F(NoCdTest, RegularFileIsNoCdDrive) {
    kittest::WriteBytes(dir->File("fake-drive"), "data");
    setenv("VEX_CDROM", dir->File("fake-drive").c_str(), 1);
    EXPECT_FALSE(pc::InstallCdRomExtensions());
    unsetenv("VEX_CDROM");
    pc::Registers r;
    r.ax = 0x1500;
    pc::Intr(0x2F, r);
    EXPECT_EQ(r.bx, 0);
}

} // namespace
} // namespace consoletest
