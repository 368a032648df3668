#include "records/doorfiles.h"

#include "kit/state/doorstate.h"
#include "kit/state/exitinfofile.h"
#include "platform/display/textcon.h"
#include "platform/runtime/dos.h"
#include "platform/runtime/runtime.h"
#include "records/linerstore.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace liner {

ConfigRecord Config;
ConfigRaRecord ConfigRa;
kit::ExitInfoRecord DoorExitInfo;

namespace {

[[noreturn]] void Halting(const std::string& message) {
    pc::ClrScr();
    pc::ConWrite(message);
    pc::Halt(0);
}

// A file the door needs could not be opened: missing, or there and refused.
[[noreturn]] void NotOpened(const char* missing, const char* what, std::string_view name,
                            int error) {
    if (error == pc::ioFileNotFound || error == pc::ioPathNotFound) Halting(missing);
    const std::string why =
        error == pc::ioAccessDenied ? "permission denied" : "DOS error " + std::to_string(error);
    std::string path = pc::HostPath(name);
    if (path.empty() || path[0] != '/') path = pc::HostPath(pc::GetDir()) + "/" + path;
    Halting(std::string(what) + " CANNOT BE OPENED, HALTING (" + path + ": " + why + ")");
}

// Opens a file of records for reading; the DOS error when it cannot be
// opened, 0 when it is open.
int TryReset(pc::FileRec& f, std::string_view name, uint32_t recSize) {
    pc::IoCheckOff unchecked;
    pc::Assign(f, name);
    pc::ResetToRead(f, recSize);
    return pc::IOResult();
}

// Reads the first record of an open file whole; a shorter file leaves the
// rest of the record zero.
template <typename Record> void ReadUpTo(pc::FileRec& f, Record& rec) {
    Record fresh;
    std::memset(static_cast<void*>(&fresh), 0, sizeof fresh);
    uint8_t buf[sizeof(Record)] = {};
    uint32_t got = 0;
    pc::BlockRead(f, buf, 1, &got);
    if (got == 1) std::memcpy(static_cast<void*>(&fresh), buf, sizeof buf);
    rec = fresh;
}

} // namespace

std::string WallDirectory() {
    return kit::DoorState.ProgramDir.str();
}
WallFiles DoorWallFiles() {
    // Each name on its own: an existing file is found whatever the case of
    // its name, as DOS finds it.
    const std::string dir = WallDirectory();
    return {pc::HostPath(dir + StoreFileName), pc::HostPath(dir + StoreLockName),
            pc::HostPath(dir + HistoryFileName), pc::HostPath(dir + ExportSettingsFileName)};
}
WallRules DoorWallRules() {
    return LoadWallRules(pc::HostPath(kit::DoorState.ProgramDir.str()));
}

uint16_t NodeNumber() {
    const std::string node = pc::ParamStr(1);
    if (node.empty() || node.size() > 5 ||
        !std::all_of(node.begin(), node.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return 0;
    const int n = std::stoi(node);
    return static_cast<uint16_t>(n <= 65535 ? n : 0);
}

std::string StorePath() {
    return WallDirectory() + StoreFileName;
}
std::string ConfigPath() {
    return kit::DoorState.ProgramDir.str() + ConfigFileName;
}

void LoadFiles() {
    // The wall: created with the store in memory when missing. While another
    // node holds the lock it is creating the file; the store in memory is
    // drawn meanwhile.
    pc::FileRec store;
    if (TryReset(store, StorePath(), sizeof(LinerStoreRecord)) != 0) {
        if (SaveStore(DoorWallFiles(), StoreChange::Rewrite).outcome != StoreSaved::Busy) {
            pc::Assign(store, StorePath());
            pc::ResetToRead(store, sizeof(LinerStoreRecord));
        }
    }
    if (store.mode != pc::fmClosed) {
        LinerStoreRecord wall;
        pc::BlockRead(store, &wall, 1);
        pc::Close(store);
        LinerStore = wall;
    }

    pc::FileRec cfg;
    if (int error = TryReset(cfg, ConfigPath(), sizeof(ConfigRecord)))
        NotOpened("CONFIG FILE NOT FOUND, HALTING", "CONFIG FILE", ConfigPath(), error);
    ConfigRecord config;
    pc::BlockRead(cfg, &config, 1);
    pc::Close(cfg);
    Config = config;

    int exitInfoError = 0;
    if (!kit::TryReadExitInfo(DoorExitInfo, &exitInfoError))
        NotOpened("EXITINFO.BBS NOT FOUND, HALTING", "EXITINFO.BBS", kit::ExitInfoFileName,
                  exitInfoError);

    pc::FileRec ra;
    const std::string raPath = pc::GetEnv("RA") + "\\config.ra";
    if (int error = TryReset(ra, raPath, sizeof(ConfigRaRecord)))
        NotOpened("NO BBS SYSTEM DETECTED, HALTING (CONFIG.RA)", "CONFIG.RA", raPath, error);
    {
        pc::IoCheckOff unchecked;
        ReadUpTo(ra, ConfigRa);
        pc::Close(ra);
        pc::IOResult();
    }
}

} // namespace liner
