#include "kit/context/dropfiles.h"

#include "kit/context/directory.h"
#include "kit/state/debuglog.h"
#include "kit/state/doorstate.h"
#include "kit/state/dorinfofile.h"
#include "kit/state/exitinfofile.h"
#include "kit/state/haltnotice.h"
#include "kit/state/terminalstate.h"
#include "kit/state/textroutines.h"
#include "kit/terminal/dooroutput.h"
#include "kit/terminal/fossillink.h"
#include "kit/terminal/statusline.h"
#include "kit/terminal/supervision.h"
#include "platform/runtime/dos.h"
#include "platform/runtime/runtime.h"

#include <filesystem>
#include <string>

namespace kit {

namespace {

long NumberOrZero(std::string_view text, long low, long high) {
    long v = 0;
    if (!ParseDecimal(text, v) || v < low || v > high) return 0;
    return v;
}

std::string FullName(std::string_view first, std::string_view last) {
    std::string name(first);
    if (!last.empty()) name += " " + std::string(last);
    return ProperCase(name);
}

// Line 4: "COM<n>", or anything holding "COM0" for a local log-on.
void ReadPort(std::string_view line) {
    if (line.find("COM0") != std::string_view::npos) {
        TerminalState.LocalMode = true;
        return;
    }
    std::string_view rest = line.size() > 3 ? line.substr(3) : std::string_view{};
    long port = NumberOrZero(TrimRight(rest), -2147483647L, 2147483647L);
    TerminalState.ComPort = static_cast<uint8_t>((port - 1) & 0xFF);
    TerminalState.LocalMode = false;
}

// With no BBS version selected the system directory is the current one; the
// check proves it can be entered and its answer is not kept.
void GetSysDir() {
    CheckDirectory(".\\");
}

// Line 12, the minutes left. The door reads the drop file again at every
// menu cycle, while its own count-down has gone on since the first read: a
// later read changes TimeLeft only by what the file gained or lost since it
// was last read or written (by the sysop's time keys, for one).
void TakeTimeLeft(int16_t minutes) {
    TerminalStateRecord& t = TerminalState;
    if (t.DropFileTimeRead)
        t.TimeLeft = ClampMinutes(long{t.TimeLeft} + minutes - t.DropFileTimeLeft);
    else
        t.TimeLeft = minutes;
    t.DropFileTimeRead = true;
    t.DropFileTimeLeft = minutes;
}

uint64_t ExitInfoSize(std::string& path) {
    path = pc::HostPath(ExitInfoFileName);
    std::error_code ec;
    const uint64_t size = std::filesystem::file_size(path, ec);
    return ec ? sizeof(ExitInfoRecord) : size; // a file not to be sized fails where it is read
}

bool ExitInfoWhole() {
    std::string path;
    return ExitInfoSize(path) >= sizeof(ExitInfoRecord);
}

// An EXITINFO.BBS shorter than its one record halts naming the file, its
// size and the size it needs, instead of a read past its end.
[[noreturn]] void HaltOnShortExitInfo() {
    std::string path;
    const uint64_t size = ExitInfoSize(path);
    if (path.empty() || path[0] != '/') path = pc::HostPath(pc::GetDir()) + "/" + path;
    const std::string message = "EXITINFO.BBS HAS THE WRONG SIZE, HALTING (" + path + ": " +
                                std::to_string(size) + " bytes, " +
                                std::to_string(sizeof(ExitInfoRecord)) + " expected)";
    WriteLog(message);
    WriteLocalLn(0, 7, 0, message);
    NoticeHalt(message);
    pc::Halt(ExitNoExitInfo);
}

} // namespace

void GetDorinfo() {
    WriteLog(std::string("Searching For ") + DorinfoFileName);
    if (!FileExists(DorinfoFileName)) {
        WriteLog(std::string("Could not find ") + DorinfoFileName);
        pc::Halt(ExitNoDorinfo);
    }
    WriteLog("Reading Dorinfo");
    DorinfoLines lines;
    ReadDorinfoLines(lines);
    for (auto& line : lines.Line) line = TrimLeft(TrimRight(line.view()));

    WriteLog(std::string("Searching for ") + ExitInfoFileName);
    if (!FileExists(ExitInfoFileName)) {
        WriteLog(std::string("Could not find ") + ExitInfoFileName);
        pc::Halt(ExitNoExitInfo);
    }
    // A file cut short halts, once the caller's port is known from
    // DORINFO1.DEF, so that the caller can be told.
    if (!ExitInfoWhole()) {
        ReadPort(lines.Line[3].view());
        HaltOnShortExitInfo();
    }
    WriteLog("Reading EXITINFO.BBS");
    LoadKitExitInfo();

    for (int k = 0; k < 4; ++k) DoorState.FlagText[k] = FlagsToText(DoorState.ExitInfo.Flags[k]);
    if (DoorState.ExitInfo.ScreenLength > 0)
        DoorState.ScreenLength = static_cast<uint8_t>(DoorState.ExitInfo.ScreenLength & 0xFF);

    auto line = [&](int number) { return lines.Line[number - 1].view(); };
    DoorState.BBSName = UpperText(line(1));
    DoorState.SysopName = FullName(line(2), line(3));
    ReadPort(line(4));
    DoorState.BaudText = line(5);
    DoorState.UserFirstName = line(7);
    DoorState.UserLastName = line(8);
    DoorState.UserName = FullName(line(7), line(8));
    DoorState.UserLocation = line(9);
    TerminalState.GraphicsMode = line(10) == "0" ? 0 : 1;
    DoorState.SecurityLevel = static_cast<uint16_t>(NumberOrZero(line(11), 0, 65535));
    TakeTimeLeft(static_cast<int16_t>(NumberOrZero(line(12), -32768, 32767)));

    if (TerminalState.StatusLineOn) DrawStatusLine();

    WriteLog("Calling GetSysDir");
    GetSysDir();
    WriteLog("RA200 not true...");
    WriteLog("Back from GetSysDir");
    WriteLog("Message name = ");
    WriteLog("RA200 not true...");

    if (TerminalState.LocalMode)
        WriteLog("Comm Port : LOCAL (0)");
    else
        WriteLog("Comm Port : " + std::to_string(TerminalState.ComPort + 1));
    WriteLog("GetDorinfo completed successfully!");
    WriteLog("RA200 not true...");

    if (!TerminalState.OutBuffered) EnableFlowControl();
    BuildStatusPages();
    WriteLog("RA200 not true...");
}

} // namespace kit
