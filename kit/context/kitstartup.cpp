#include "kit/context/kitstartup.h"

#include "kit/context/directory.h"
#include "kit/state/debuglog.h"
#include "kit/state/detectedmachine.h"
#include "kit/state/doorstate.h"
#include "kit/state/terminalstate.h"
#include "kit/state/textroutines.h"
#include "platform/runtime/dos.h"

#include <string>

namespace kit {

namespace {

constexpr size_t ProgramDirLimit = 79; // what DoorState.ProgramDir can hold

// Drive and directory of a DOS file name, with the trailing backslash
// (or the colon of a bare drive); empty when the name has no path.
std::string DirectoryOf(std::string_view fileName) {
    size_t cut = fileName.find_last_of("\\:");
    if (cut == std::string_view::npos) return {};
    return std::string(fileName.substr(0, cut + 1));
}

} // namespace

void StartLogging() {
    DoorState.DebugLog = false;
    DoorState.BBSName = "";
    DoorState.SysopName = "";
    DoorState.ThisNode = "001";
    std::string dir = DirectoryOf(pc::ParamStr(0));
    // A directory cut to fit would name another directory: refuse it.
    if (dir.size() > ProgramDirLimit) DirectoryChangeError(dir);
    DoorState.ProgramDir = dir;
}

void StartKit() {
    // The state of a freshly loaded program.
    DoorState = DoorStateRecord{};
    DetectedMachine = DetectedMachineRecord{};
    TerminalStateDefaults();

    StartLogging();

    pc::FileMode = pc::ReadWriteDenyNone;
    DoorState.ThisNode = "001";
    ParseCommandLine();
    GetEnvironment();
    InitVideo();
    DetectEnvironment();
    InitWicket();
    WriteLog("Wicket Unit Initialization Complete");
}

void ParseCommandLine() {
    DoorState.ThisNode = "001";
    for (int i = 1; i <= pc::ParamCount(); ++i) {
        std::string p = pc::ParamStr(i);
        if (p.starts_with("/n") || p.starts_with("/N"))
            GetThisNode(i);
        else if (p == "/debug" || p == "/DEBUG")
            DoorState.DebugLog = true;
    }
}

void GetThisNode(int index) {
    std::string p = pc::ParamStr(index);
    std::string node = p.size() > 2 ? p.substr(2, 3) : std::string{};
    if (node.size() == 1) node = "0" + node;
    if (node.size() == 2) node = "0" + node;
    // The node becomes part of the debug log's file name: one that would
    // name another directory is refused and the node stays as it was.
    if (node.find_first_of("\\/") == std::string::npos && node.find("..") == std::string::npos)
        DoorState.ThisNode = node;
    WriteLog("GetThisNode = " + DoorState.ThisNode.str());
}

void GetEnvironment() {
    if (UpperText(pc::GetEnv("WK_DEBUG")) == "ON") DoorState.DebugLog = true;
    WriteLog("GetEnvironment Begin");

    TerminalState.OutBuffered = false;
    std::string outBuff = pc::GetEnv("OUTBUFF").substr(0, 12);
    if (!outBuff.empty()) outBuff = UpperText(outBuff);
    if (outBuff == "ON") TerminalState.OutBuffered = true;

    std::string rasem = pc::GetEnv("RASEM").substr(0, 45);
    if (!rasem.empty()) CheckDirectory(rasem);
    WriteLog("GetEnvironment End");
}

} // namespace kit
