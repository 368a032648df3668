#include "liner/records/doorfiles.h"

#include "kit/state/doorstate.h"
#include "kit/state/exitinfofile.h"
#include "liner/records/linerstore.h"
#include "platform/dos.h"
#include "platform/runtime.h"
#include "platform/textcon.h"

#include <cstring>

namespace liner {

ConfigRecord Config;
ConfigRaRecord ConfigRa;
kit::ExitInfoRecord DoorExitInfo;

namespace {

[[noreturn]] void Halting(const char* message) {
    pc::ClrScr();
    pc::ConWrite(message);
    pc::Halt(0);
}

// Opens a file of records; false when it cannot be opened.
bool TryReset(pc::FileRec& f, std::string_view name, uint32_t recSize) {
    pc::IoCheckOff unchecked;
    pc::Assign(f, name);
    pc::Reset(f, recSize);
    return pc::IOResult() == 0;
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

std::string StorePath() {
    return kit::DoorState.ProgramDir.str() + StoreFileName;
}
std::string ConfigPath() {
    return kit::DoorState.ProgramDir.str() + ConfigFileName;
}

void LoadFiles() {
    // The wall: created with the store in memory when missing.
    pc::FileRec store;
    if (!TryReset(store, StorePath(), sizeof(LinerStoreRecord))) {
        SaveStore(StoreChange::Rewrite);
        pc::Assign(store, StorePath());
        pc::Reset(store, sizeof(LinerStoreRecord));
    }
    LinerStoreRecord wall;
    pc::BlockRead(store, &wall, 1);
    pc::Close(store);
    LinerStore = wall;

    pc::FileRec cfg;
    if (!TryReset(cfg, ConfigPath(), sizeof(ConfigRecord)))
        Halting("CONFIG FILE NOT FOUND, HALTING");
    ConfigRecord config;
    pc::BlockRead(cfg, &config, 1);
    pc::Close(cfg);
    Config = config;

    if (!kit::TryReadExitInfo(DoorExitInfo)) Halting("EXITINFO.BBS NOT FOUND, HALTING");

    pc::FileRec ra;
    if (!TryReset(ra, pc::GetEnv("RA") + "\\config.ra", sizeof(ConfigRaRecord)))
        Halting("NO BBS SYSTEM DETECTED, HALTING (CONFIG.RA)");
    {
        pc::IoCheckOff unchecked;
        ReadUpTo(ra, ConfigRa);
        pc::Close(ra);
        pc::IOResult();
    }
}

} // namespace liner
