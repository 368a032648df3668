#include "records/doorfiles.h"

#include "kit/state/datadir.h"
#include "kit/state/debuglog.h"
#include "kit/state/doorstate.h"
#include "kit/state/exitinfofile.h"
#include "kit/state/haltnotice.h"
#include "platform/display/textcon.h"
#include "platform/runtime/dos.h"
#include "platform/runtime/runtime.h"
#include "records/linerstore.h"
#include "records/originbook.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>

namespace liner {

ConfigRecord Config;
ConfigRaRecord ConfigRa;
kit::ExitInfoRecord DoorExitInfo;

namespace {

[[noreturn]] void Halting(const std::string& message) {
    pc::ClrScr();
    pc::ConWrite(message);
    kit::NoticeHalt(message);
    pc::Halt(0);
}

// A file of one record that holds less than the record: a halt that names
// the file, its size and the size it needs, before a read past its end.
void NeedWhole(const char* what, std::string_view name, uint64_t needed) {
    std::string path = pc::HostPath(name);
    std::error_code ec;
    const uint64_t size = std::filesystem::file_size(path, ec);
    if (ec || size >= needed) return;
    if (path.empty() || path[0] != '/') path = pc::HostPath(pc::GetDir()) + "/" + path;
    Halting(std::string(what) + " HAS THE WRONG SIZE, HALTING (" + path + ": " +
            std::to_string(size) + " bytes, " + std::to_string(needed) + " expected)");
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

// The wall as the open file holds it; a file cut short gives the slots it
// holds (the next save writes it whole).
LinerStoreRecord ReadWall(pc::FileRec& f) {
    LinerStoreRecord wall;
    uint32_t got = 0;
    {
        pc::IoCheckOff unchecked;
        pc::BlockRead(f, &wall, sizeof wall, &got);
        if (pc::IOResult() != 0) got = 0;
    }
    BlankCutSlots(wall, got);
    return wall;
}

} // namespace

std::string WallDirectory() {
    return kit::DataDir();
}
WallFiles DoorWallFiles() {
    // Each name on its own: an existing file is found whatever the case of
    // its name, as DOS finds it. The wall, its lock and its history are
    // written, so they lie in the data directory; the export's settings are
    // settings, next to vexline.cfg.
    const std::string dir = WallDirectory();
    return {pc::HostPath(dir + StoreFileName), pc::HostPath(dir + StoreLockName),
            pc::HostPath(dir + HistoryFileName),
            pc::HostPath(kit::DoorState.ProgramDir.str() + ExportSettingsFileName),
            pc::HostPath(dir + OriginBookFileName)};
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
    int storeError = TryReset(store, StorePath(), 1);
    if (storeError != 0 &&
        SaveStore(DoorWallFiles(), StoreChange::Rewrite).outcome != StoreSaved::Busy)
        storeError = TryReset(store, StorePath(), 1);
    if (store.mode != pc::fmClosed) {
        LinerStore = ReadWall(store);
        pc::Close(store);
    } else if (storeError != 0) {
        // Not there and not to be made, or not a file: the wall in memory is
        // drawn, and a save says why it cannot be written.
        kit::WriteLog("Wall not read: " + pc::HostPath(StorePath()) + ", DOS error " +
                      std::to_string(storeError));
    }

    pc::FileRec cfg;
    if (int error = TryReset(cfg, ConfigPath(), sizeof(ConfigRecord)))
        NotOpened("CONFIG FILE NOT FOUND, HALTING", "CONFIG FILE", ConfigPath(), error);
    NeedWhole("CONFIG FILE", ConfigPath(), sizeof(ConfigRecord));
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
