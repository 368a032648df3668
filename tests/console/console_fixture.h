// A door with a caller in a temporary node directory: the kit's fake driver
// and fake clock (termtest::TerminalTest), DORINFO1.DEF and EXITINFO.BBS on
// disk, the door's copies of EXITINFO.BBS and CONFIG.RA in memory, and the
// console's flags at their start values.
#pragma once
#include "console/consolestate.h"
#include "console/swap.h"
#include "directvideo/directvideo.h"
#include "platform/runtime/dos.h"
#include "records/doorfiles.h"
#include "tests/kit/fixtures.h"
#include "tests/kit/terminal_fakes.h"

#include <memory>
#include <string>
#include <vector>

namespace consoletest {

constexpr uint8_t StatusFg = 14, StatusBg = 1;
constexpr uint8_t StatusAttr = StatusBg * 16 + StatusFg;

class ConsoleTest : public termtest::TerminalTest {
  protected:
    std::unique_ptr<kittest::TempDir> dir;
    kit::ExitInfoRecord record;

    void SetUp() override {
        TerminalTest::SetUp();
        dv::InitDirectVideo();
        dir = std::make_unique<kittest::TempDir>();
        kittest::WriteDorinfo(dir->Path());
        record = kittest::SampleExitInfo();
        record.Uploads = 7;
        record.Downloads = 12;
        record.UploadsK = 300;
        record.DownloadsK = 4096;
        record.FirstDate = "01-01-95";
        record.BirthDate = "05-17-70";
        record.SubDate = "12-31-26";
        kittest::WriteExitInfo(dir->Path(), record);
        liner::DoorExitInfo = record;
        liner::ConfigRa = liner::ConfigRaRecord{};
        liner::ConfigRa.StatusForeground = StatusFg;
        liner::ConfigRa.StatusBackground = StatusBg;
        kit::DoorState.SecurityLevel = 100;
        kit::DoorState.BaudText = "38400 BAUD";
        kit::DoorState.FlagText[0] = "X-------";
        kit::DoorState.FlagText[1] = "-------X";
        kit::DoorState.FlagText[2] = "X-X-----";
        kit::DoorState.FlagText[3] = "--------";
        console::RestartPending = false;
        console::SysopPage = 1;
        console::CdPageActive = false;
        SettleClock();
    }
    void TearDown() override {
        pc::SetArgs(0, nullptr);
        dir.reset();
        TerminalTest::TearDown();
    }

    // The door as started with "vexline <node> 2", its swapper ready: the
    // screens that run child programs.
    static void StartWithSwapper(std::string node) {
        console::Swapper = console::SwapperState{};
        console::InitSwapper();
        std::string program = "vexline", second = "2";
        char* argv[] = {program.data(), node.data(), second.data(), nullptr};
        pc::SetArgs(3, argv);
    }

    kit::ExitInfoRecord ExitInfoOnDisk() const { return kittest::ReadExitInfoFile(dir->Path()); }
    std::vector<std::string> DorinfoOnDisk() const { return kittest::ReadDorinfoFile(dir->Path()); }

    // Keys typed at the local keyboard: a character, or an extended key.
    static void Type(std::string_view text) {
        for (char ch : text) pc::PushBiosKey(static_cast<uint8_t>(ch));
    }
    static void TypeExtended(uint8_t scan) { pc::PushBiosKey(static_cast<uint16_t>(scan << 8)); }

    static void Fill(int row, char ch, uint8_t attr) {
        for (int c = 1; c <= 80; ++c)
            pc::SetMemW(pc::ColorSeg, static_cast<uint16_t>((row - 1) * 160 + (c - 1) * 2),
                        static_cast<uint16_t>(attr << 8 | static_cast<uint8_t>(ch)));
    }
};

// 80 blanks with the given texts placed at their 1-based columns.
struct Placed {
    int column;
    std::string text;
};
inline std::string Place(std::initializer_list<Placed> parts) {
    std::string row(80, ' ');
    for (const Placed& p : parts) row.replace(p.column - 1, p.text.size(), p.text);
    return row;
}

} // namespace consoletest
