#include "vexcfg/cfgfile.h"

#include "platform/files/wholefile.h"
#include "platform/runtime/dos.h"
#include "platform/runtime/runtime.h"
#include "vexcfg/cfgstate.h"

#include <cerrno>

namespace vexcfg {

namespace {

constexpr uint32_t RecordSize = sizeof(liner::ConfigRecord);

} // namespace

void LoadConfig() {
    pc::FileRec f;
    pc::Assign(f, ConfigFileName);
    int r;
    {
        pc::IoCheckOff off;
        pc::Reset(f, RecordSize);
        r = pc::IOResult();
    }
    if (r != 0) {
        // Rewrite asks for the same access as Reset, so a file that exists
        // but cannot be opened fails here too and is never emptied.
        pc::Rewrite(f, RecordSize);
        pc::BlockWrite(f, &Config, 1);
        pc::Close(f);
        pc::Reset(f, RecordSize);
    }
    pc::BlockRead(f, &Config, 1);
    pc::Close(f);
}

// The record replaces the file whole (pc::ReplaceWholeFile): a failed write
// leaves the old file as it was, and the file keeps its owner, mode and
// links; in a directory that takes no new file, a writable file is written
// in place.
void WriteConfig() {
    if (!pc::ReplaceWholeFile(pc::HostPath(ConfigFileName), &Config, RecordSize))
        pc::SetIoResult(pc::DosErrorFromErrno(errno));
}

} // namespace vexcfg
