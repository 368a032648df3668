// CONFIG.RA, the BBS's own configuration file, read whole as one record of
// 6331 bytes. The door and the sysop console use only a few fields; every
// other byte is kept as it came from the file. The record is never written.
#pragma once
#include "platform/runtime/pstring.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace liner {

constexpr int SysopCommandCount = 10;

#pragma pack(push, 1)
struct ConfigRaRecord {
    uint8_t Filler0[1374];
    pc::PString<35> Sysop; // the system operator's name
    uint8_t Filler1410[114];
    uint8_t StatusForeground; // colours of the sysop status pages
    uint8_t StatusBackground;
    uint8_t Filler1526[26];
    // The sysop's external commands, Alt-F1 to Alt-F10 ([0] is Alt-F1).
    pc::PString<60> SysopCommand[SysopCommandCount];
    uint8_t Filler2162[660];
    pc::PString<60> ExternalChat; // command line of the external chat program
    uint8_t Filler2883[144];
    pc::PString<60> SystemPath; // the BBS system directory, ending in a backslash
    uint8_t Filler3088[3243];

    ConfigRaRecord() { std::memset(static_cast<void*>(this), 0, sizeof(*this)); }
};
#pragma pack(pop)

static_assert(sizeof(ConfigRaRecord) == 6331);
static_assert(offsetof(ConfigRaRecord, Sysop) == 1374);
static_assert(offsetof(ConfigRaRecord, StatusForeground) == 1524);
static_assert(offsetof(ConfigRaRecord, StatusBackground) == 1525);
static_assert(offsetof(ConfigRaRecord, SysopCommand) == 1552); // 1491 + 61 * n, n = 1..10
static_assert(offsetof(ConfigRaRecord, ExternalChat) == 2822);
static_assert(offsetof(ConfigRaRecord, SystemPath) == 3027);

} // namespace liner
